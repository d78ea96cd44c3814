// What `vyrdb check` warns of in the publisher key settings of a program
// folder: each program reads "PublisherKey" from the section of the name it
// runs under, so roles that share a home folder and databases may differ in
// it, and an empty entry turns the check off without a word. Reads files,
// writes none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The programs looked at: the launcher under its role table's names and
// under "Vyr7", Tavra7, the launcher under every other name that has a
// section of its own in "Vyr7.prog.ini" (one that sets "HomePath", "TempPath"
// or "PublisherKey"), and `checked`, the name check runs the program as.
// programFolder ends in the separator. One "warning: ..." line each for an
// empty key entry and for a home folder whose programs differ in their key.
std::vector<std::string> KeySettingWarnings(std::u16string_view programFolder,
                                            std::u16string_view checked);
