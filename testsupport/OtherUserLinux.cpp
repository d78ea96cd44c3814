/*
 * Implements OtherUser.h on Linux. The user lookups read the password database. The root check
 * decides whether users can be switched. The unused user's /tmp folder is removed when the object
 * goes. HoldsAsUser forks a child that drops to another user's ids and runs the check there.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "OtherUser.h"

std::optional<UserIds> FindUser(const char* name) {
  const passwd* entry = getpwnam(name);
  if (entry == nullptr) return std::nullopt;
  return UserIds{entry->pw_uid, entry->pw_gid};
}

// Switching needs an effective user id of 0; the empty text means this process may switch.
std::string WhyUsersCannotBeSwitched() {
  return geteuid() == 0 ? std::string()
                        : "runs a check as another Unix user, which only root can do";
}

UnusedUserTmpFolder::~UnusedUserTmpFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}

std::string UnusedUserTmpFolder::WhyNotUsable() const {
  if (getpwuid(Ids.User) != nullptr) return "the user id " + std::to_string(Ids.User) + " is taken";
  std::error_code error;
  // symlink_status makes a dangling symlink at the path count as present; a missing path only sets
  // error and gives a not-found status.
  if (std::filesystem::exists(std::filesystem::symlink_status(Folder, error))) {
    return Folder.string() + " is there already";
  }
  return {};
}

bool HoldsAsUser(const UserIds& ids, const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The order matters: groups and gid can only be changed while still root, so setuid comes
    // last. The short-circuit stops at the first failing call, and the child then exits with 1
    // without running check.
    const bool switched =
        setgroups(0, nullptr) == 0 && setgid(ids.Group) == 0 && setuid(ids.User) == 0;
    _exit(switched && check() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a normal exit with code 0 counts; a child killed by a signal gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
