/*
 * Holds the window's captions in four languages as constant parallel columns, each ordered like
 * kCaptionedControls. CaptionsFor picks one column by RG_lg index, and RG_lgClick pairs entry i
 * with the control named at i.
 */
#include "Captions.h"

// The Kazakh Latin texts use the Cyrillic і (U+0456) for every dotted i and the
// dotless ı (U+0131); the Russian title ends its first word in a Latin a.

const std::array<std::u16string_view, kCaptionedControlCount> kCaptionedControls = {
    u"Label6",  u"RzLabel1", u"Cancel_Btn", u"RG_lg",  u"Label0", u"Label1",  u"Label2",
    u"Label21", u"Label3",   u"Label31",    u"Label4", u"Label5", u"Label51",
};

namespace {

using CaptionColumn = std::array<std::u16string_view, kCaptionedControlCount>;

// Entries 6 and 11 (Label2, Label5) are a single blank, and the whole phrase sits in Label21 and
// Label51 after the hour list, which therefore leads; kKazakh is laid out the same way.
const CaptionColumn kQazaq = {
    u"Rej\u0131m\u0456",
    u"DB j\u00FAkte\u00FD",
    u"Jo\u0131\u00FD",
    u"     Interfe\u0131st\u0456\u0144 t\u0456l\u0456",
    u"ash\u00FD",
    u"arynda\u00FD j\u00E1ne shy\u01F5\u00FD",
    u" ",
    u" sa\u01F5attan ke\u0131\u0456n orynda\u00FD",
    u"k\u00FAndel\u0456kt\u0456 ",
    u" sa\u01F5atta orynda\u00FD",
    u"orynda\u00FD j\u00E1ne komp\u0131\u00FDterd\u0456 \u00F3sh\u0456r\u00FD",
    u" ",
    u" sa\u01F5atta orynda\u00FD j\u00E1ne komp\u0131\u00FDterd\u0456 \u00F3sh\u0456r\u00FD",
};

const CaptionColumn kKazakh = {
    u"Режимі",
    u"ДБ жүктеу",
    u"Жою",
    u"     Интерфейстің тілі",
    u"ашу",
    u"арындау және шығу",
    u" ",
    u" сағаттан кейін орындау",
    u"күнделікті ",
    u" сағатта орындау",
    u"орындау және компьютерді өшіру",
    u" ",
    u" сағатта орындау және компьютерді өшіру",
};

// Each hour phrase here is split around its list: the text before the list ends in a blank and the
// text after it starts with one.
const CaptionColumn kEnglish = {
    u"Mode",
    u"Loading DB",
    u"Cancel",
    u"     Language of interface",
    u"open",
    u"update and exit ",
    u"update every ",
    u" o'clock",
    u"daily update at ",
    u" o'clock ",
    u"update and turn off computer",
    u"update at ",
    u" o'clock and turn off computer",
};

// Entry 3 keeps the five leading blanks that CreateControls gives the RG_lg title.
const CaptionColumn kRussian = {
    u"Режим",
    u"Загрузк\u0061 БД",
    u"Отменить",
    u"     Язык интерфейса",
    u"открыть",
    u"выполнить и выйти",
    u"выполнять через ",
    u" часов",
    u"выполнять ежедневно в ",
    u" часов ",
    u"выполнить и выключить компьютер",
    u"выполнить в ",
    u" часов и выключить компьютер",
};

}  // namespace

const CaptionColumn& CaptionsFor(int languageIndex) {
  // Index 3 and every value outside 0 to 2 give kRussian.
  switch (languageIndex) {
    case 0:
      return kQazaq;
    case 1:
      return kKazakh;
    case 2:
      return kEnglish;
    default:
      return kRussian;
  }
}
