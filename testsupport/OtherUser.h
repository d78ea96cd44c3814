// Tests that need another Unix user: a check run in a child process under
// another user's ids, and the ids of the real users "nobody" and "daemon".
// Only root can switch users; such tests skip otherwise and say why. Linux only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct UserIds {
  uid_t User;
  gid_t Group;
};

// The user's ids from the password database; nothing when there is no such user.
std::optional<UserIds> FindUser(const char* name);

// The reason to skip a test that switches users, or empty when this process may.
std::string WhyUsersCannotBeSwitched();

// A user id that no one has, for tests of a user's own folder under /tmp that
// must touch no real user's: its folder "/tmp/vyr-<id>" goes (a symlink: the
// link alone) when the object goes.
class UnusedUserTmpFolder {
 public:
  UnusedUserTmpFolder() = default;
  ~UnusedUserTmpFolder();
  UnusedUserTmpFolder(const UnusedUserTmpFolder&) = delete;
  UnusedUserTmpFolder& operator=(const UnusedUserTmpFolder&) = delete;

  // Why the test cannot use it (the id has a user, or the folder is there
  // already), or empty.
  std::string WhyNotUsable() const;

  const UserIds Ids{54321, 54321};
  const std::filesystem::path Folder = "/tmp/vyr-54321";
};

// Runs check in a forked child that has dropped to the ids (no supplementary
// groups); true when the switch worked and check returned true. The child
// ends with _exit, so check must report through its result (or files) alone.
bool HoldsAsUser(const UserIds& ids, const std::function<bool()>& check);
