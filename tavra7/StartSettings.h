// What the window takes from the installation when it is created: its paths,
// the user's home and temporary folders, and the initial language and hours
// from "Vyr7.prog.ini" beside the executable. Reads files; creates nothing.
#pragma once

#include <string>
#include <vector>

#include "LoggedStart.h"
#include "RunLoader.h"

struct StartSettings {
  std::u16string ExeDir;        // folder of the executable, ending in the separator
  std::u16string ProgIniPath;   // ExeDir + "Vyr7.prog.ini"
  std::u16string DbIniPath;     // ExeDir + "Vyr7.db.ini"
  std::u16string HomeDir;       // ends in the separator
  std::u16string TempDir;       // ends in the separator
  std::u16string PublisherKey;  // of the base name's section; empty: no publisher check
  int LanguageIndex = 3;        // RG_lg index
  int EveryHoursIndex = 0;      // ComboBox2 index
  int DayHourIndex = 0;         // ComboBox3 and ComboBox5 index
};

// executablePath: the full path the program runs as. "HomePath" and "TempPath"
// come from the section named after its base name (without the last
// extension), "DefLang", "UpdTime2" and "UpdTime3" from "Loader". A missing
// file, section or key gives the defaults "ru", "6" and "2".
StartSettings ReadStartSettings(std::u16string executablePath);

// What RunLoader needs of the settings: the folders, the list and the key.
LoaderContext LoaderContextOf(const StartSettings& settings);

// What the start log tells of a start of Tavra7: the name and path it runs
// as, its parameters, and what it read from the settings file.
StartDescription DescribeTavra7Start(const LoaderContext& context, std::u16string executablePath,
                                     std::vector<std::u16string> parameters);
