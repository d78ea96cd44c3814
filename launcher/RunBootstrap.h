// The launcher's whole job: settings for the child, the database list, the
// programs and libraries copied out of the first database of group 1, and the
// start of the retrieval program or the loader. Every effect outside its own
// objects goes through the BootstrapHost, so the admin tool's check can run it
// dry. Single-threaded; every database is released before the child starts.
#pragma once

#include <span>
#include <string>
#include <string_view>

class BootstrapHost;
struct LauncherContext;

// The loader's parameter text: "0" without parameters, otherwise a blank before
// each of the first five parameters, joined as they are (no quotes added).
std::u16string LoaderParameterText(std::span<const std::u16string> parameters);

// Runs the bootstrap. True when the host started a program; false with
// errorMessage set when it stopped, also when the system refused to start the
// program (StartRefusedMessage). Under the publisher check
// ("PublisherKey" in the context) a key that is not valid stops it before
// anything is done; a first group-1 database whose signature record does not
// hold stops it with a message naming the database; a program or library
// left in the home folder that the record does not vouch for is removed, and
// one that cannot be ("Не могу удалить <path>") stops it; and only a program
// whose bytes matched the signed hash is started. Raises platform::PlatformError
// when a settings file or an extracted file cannot be written; errorMessage is
// then left as it was.
bool RunBootstrap(const LauncherContext& context, std::span<const std::u16string> parameters,
                  BootstrapHost& host, std::u16string& errorMessage);

// The launcher shows the error message of a run, at its closing tick, in a box
// with this title, when the message holds more than 3 characters.
inline constexpr std::u16string_view kLauncherErrorTitle = u"Ошибка!!!";
inline bool IsShownErrorMessage(std::u16string_view errorMessage) {
  return errorMessage.size() > 3;
}
// The box the launcher shows for the error message of a run, as the start log
// tells it ("<title>: <text>"); empty when it shows none.
std::u16string ErrorBoxText(std::u16string_view errorMessage);
