/*
 * Reads the window's start state from the settings file beside the executable. Every path is
 * derived from the executable's folder, and the user folders and publisher key come from the
 * section named after its base name. The language and hours come from "Loader". LoaderContextOf
 * then passes RunLoader its part, and DescribeTavra7Start gives the start log its part.
 */
#include "StartSettings.h"

#include "Addf.h"
#include "Choices.h"
#include "IntegerText.h"
#include "Languages.h"
#include "ProfileFile.h"
#include "PublisherCheck.h"
#include "UserFolders.h"

StartSettings ReadStartSettings(std::u16string executablePath) {
  const SplitName split = SplitFileName(executablePath);
  StartSettings settings;
  settings.ExeDir = split.Folder;
  settings.ProgIniPath = settings.ExeDir + u"Vyr7.prog.ini";
  settings.DbIniPath = settings.ExeDir + u"Vyr7.db.ini";

  const platform::ProfileFile profile(settings.ProgIniPath);
  const UserFolders folders = DeriveUserFolders(profile, split.BaseName, u"Vyr7");
  settings.HomeDir = folders.Home;
  settings.TempDir = folders.Temp;
  settings.PublisherKey = profile.ReadString(split.BaseName, kPublisherKeyName, u"");
  settings.LanguageIndex =
      LanguageIndexFromDefLang(profile.ReadString(u"Loader", u"DefLang", u"ru"));
  settings.EveryHoursIndex =
      EveryHoursIndex(LeadingInteger(profile.ReadString(u"Loader", u"UpdTime2", u"6")));
  settings.DayHourIndex =
      DayHourIndexFromSettings(LeadingInteger(profile.ReadString(u"Loader", u"UpdTime3", u"2")));
  return settings;
}

LoaderContext LoaderContextOf(const StartSettings& settings) {
  // The order follows LoaderContext's fields: ExeDir, DbIniPath, HomeDir, TempDir, PublisherKey.
  return {settings.ExeDir, settings.DbIniPath, settings.HomeDir, settings.TempDir,
          settings.PublisherKey};
}

StartDescription DescribeTavra7Start(const LoaderContext& context, std::u16string executablePath,
                                     std::vector<std::u16string> parameters) {
  StartDescription description;
  description.ExecutablePath = executablePath;
  description.Program = SplitFileName(executablePath).BaseName;
  description.Parameters = std::move(parameters);
  description.SettingsFile = context.ExeDir + u"Vyr7.prog.ini";
  description.Section = description.Program;
  description.HomeDir = context.HomeDir;
  description.TempDir = context.TempDir;
  // A non-empty key is what makes RunLoader run the publisher check, so the log records it the
  // same way.
  description.PublisherCheck = !context.PublisherKey.empty();
  return description;
}
