/*
 * Tests how the DB argument is parsed, including its refusals as usage errors, and how CannotDo
 * chooses its exit code from the reason it is given.
 */
#include "DatabaseName.h"

#include <gtest/gtest.h>

#include "CommandError.h"
#include "Text.h"

TEST(DatabaseNameTest, TheBaseNameOrAnyOfTheThreeFilesNamesTheSet) {
  const std::u16string folder = u"db" + std::u16string(1, platform::kPathSeparator);
  const struct {
    const char* Argument;
    std::u16string Folder;
    std::u16string Name;
  } cases[] = {
      {"db/RU_VYR", folder, u"RU_VYR"},         {"db/RU_VYR.dbo", folder, u"RU_VYR"},
      {"db/RU_VYR.dbt", folder, u"RU_VYR"},     {"db/RU_VYR.dbi", folder, u"RU_VYR"},
      {"db/RU_VYR.DBO", folder, u"RU_VYR"},     {"RU_VYR.dbo", u"", u"RU_VYR"},
      {"db/RU_VYR.dbx", folder, u"RU_VYR.dbx"}, {"db/RU.VYR", folder, u"RU.VYR"},
      {"db\\RU_VYR.dbi", folder, u"RU_VYR"},
  };
  // An unknown extension such as .dbx, or a dot inside the name, stays part of the name. A
  // backslash is taken as a separator on every platform.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Argument);
    const DatabaseName name = ParseDatabaseName(c.Argument);
    EXPECT_EQ(name.Folder, c.Folder);
    EXPECT_EQ(name.Name, c.Name);
  }
  // An empty argument, a bare folder, and a folder with only an extension all leave no name.
  for (const char* none : {"", "db/", "db/.dbo"}) {
    SCOPED_TRACE(none);
    try {
      ParseDatabaseName(none);
      ADD_FAILURE() << "taken as a database";
    } catch (const CommandError& error) {
      EXPECT_EQ(error.Exit(), ExitCode::Usage);
    }
  }
}

TEST(CommandErrorTest, ADeniedAccessHasAnExitCodeOfItsOwn) {
  const struct {
    std::string Reason;
    ExitCode Code;
  } cases[] = {
      {std::make_error_code(std::errc::permission_denied).message(), ExitCode::NoPermission},
      {"/db/RU.dbo: " + std::make_error_code(std::errc::permission_denied).message(),
       ExitCode::NoPermission},
      {std::make_error_code(std::errc::operation_not_permitted).message(), ExitCode::NoPermission},
      {std::make_error_code(std::errc::no_such_file_or_directory).message(), ExitCode::Failed},
      {"", ExitCode::Failed},
  };
  // The reason counts as denied access when it is the system's permission-denied or not-permitted
  // message, alone or after a file prefix. An empty reason or any other reason gives Failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    EXPECT_EQ(CannotDo("cannot read x: " + c.Reason, c.Reason).Exit(), c.Code);
  }
}
