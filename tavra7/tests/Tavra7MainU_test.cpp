// Tests of the Tavra7 window under the offscreen platform: its controls after
// creation, the caption table in all four languages, the line-up of the hour
// rows, the command line, and the timer's two ticks.
#include "Tavra7MainU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "FixtureInstallation.h"
#include "ModalBoxCloser.h"
#include "QtText.h"
#include "RecordingHost.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "Text.h"

namespace {

// Used as the default interval, so a started timer never ticks during a test; tests that need
// ticks pass 5 ms.
constexpr int kNoTick = 600000;  // an interval no test waits for

// Reads the visible caption of any control kind: a label's text, a push or radio button's text, or
// a group box's title. Any other widget gives a marker text, so comparing it with a real caption
// fails.
QString TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return QStringLiteral("<no text>");
}

}  // namespace

// Each slot builds its own installation and window, so no state carries from one slot to the next.
class Tavra7MainUTest : public QObject {
  Q_OBJECT

 private:
  // A program folder in a fresh test folder, HOME and TEMP pointing into it.
  struct Installation {
    // Declared before Environment because members are built in declaration order and Environment
    // takes its paths from Root.
    TempDir Root;
    // HOME becomes Root/user and TEMP becomes Root/tmp; the window's context paths checked below
    // are derived from them.
    ScopedEnvironment Environment{{"HOME", (Root.Path() / "user").string()},
                                  {"TEMP", (Root.Path() / "tmp").string()}};
    RecordingHost Host;

    // An empty text writes no file, so the window starts from its defaults; any other text becomes
    // prog/Vyr7.prog.ini.
    explicit Installation(std::string_view settings = {}) {
      if (!settings.empty()) WriteText(Root.Path() / "prog" / "Vyr7.prog.ini", settings);
    }
    // The executable path lies in Root/prog, so the window reads its settings and database list
    // from that folder, and Host stands in for whatever the window would run or show.
    std::unique_ptr<TTavra7MainF> Window(const QStringList& parameters, int interval = kNoTick) {
      Tavra7Launch launch;
      launch.ExecutablePath = Root.Folder() + u"prog/Tavra7";
      launch.Parameters = parameters;
      launch.TimerIntervalMs = interval;
      launch.Host = &Host;
      return std::make_unique<TTavra7MainF>(std::move(launch));
    }
  };

  // Finds a child by object name anywhere under the window; a missing name stops the whole run
  // with qFatal instead of returning null.
  template <class T>
  static T* Control(const QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  static QRect Geometry(const QWidget& window, const char* name) {
    return Control<QWidget>(window, name)->geometry();
  }
  // Index of the first checked mode button from 0 to 5, or -1 when none is checked.
  static int CheckedMode(const QWidget& window) {
    for (int mode = 0; mode < 6; ++mode) {
      if (Control<QRadioButton>(window, qPrintable(QStringLiteral("RadioButton%1").arg(mode)))
              ->isChecked()) {
        return mode;
      }
    }
    return -1;
  }
  // Same for the language items: 0 Qazaq, 1 Kazakh, 2 English and 3 Russian, as the caption rows
  // below number them.
  static int CheckedLanguage(const QWidget& window) {
    for (int index = 0; index < 4; ++index) {
      if (Control<QRadioButton>(window, qPrintable(QStringLiteral("RG_lgItem%1").arg(index)))
              ->isChecked()) {
        return index;
      }
    }
    return -1;
  }
  // The hour a list shows, as text, e.g. "6" for ComboBox2 without settings.
  static QString Hour(const QWidget& window, const char* list) {
    return Control<QComboBox>(window, list)->currentText();
  }
  static bool TimerActive(const QWidget& window) {
    return Control<QTimer>(window, "Timer1")->isActive();
  }
  // Each control must start where the control before it ends: if Label2 were 110 wide at x 50,
  // ComboBox2 would have to start at 160. The first label of each row stays at 50.
  static void VerifyLineUp(const QWidget& window) {
    const std::pair<const char*, const char*> rows[] = {
        {"Label2", "ComboBox2"},  {"ComboBox2", "Label21"}, {"Label3", "ComboBox3"},
        {"ComboBox3", "Label31"}, {"Label5", "ComboBox5"},  {"ComboBox5", "Label51"}};
    for (const auto& [before, after] : rows) {
      const QRect left = Geometry(window, before);
      QCOMPARE(Geometry(window, after).left(), left.left() + left.width());
    }
    QCOMPARE(Geometry(window, "Label2").left(), 50);
    QCOMPARE(Geometry(window, "Label3").left(), 50);
    QCOMPARE(Geometry(window, "Label5").left(), 50);
  }

 private slots:
  // Checks the window right after construction, before any show, so neither the command line nor
  // the task bar placement has been applied.
  void ControlsAfterCreation() {
    Installation installation;
    const auto window = installation.Window({});
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavra7MainF"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->size(), QSize(501, 283));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(170, 203, 226));
    QCOMPARE(window->font().pixelSize(), 13);
    QCOMPARE(window->font().families().value(0), QStringLiteral("Arial"));
    QCOMPARE(Geometry(*window, "RzLabel1"), QRect(0, 0, 410, 31));
    QCOMPARE(Geometry(*window, "RzFormShape1"), QRect(0, 0, 501, 31));
    QCOMPARE(Geometry(*window, "Label6").topLeft(), QPoint(1, 37));
    // Tops of the mode buttons for modes 0 to 5, in design pixels.
    const int tops[] = {56, 80, 108, 136, 164, 192};
    for (int mode = 0; mode < 6; ++mode) {
      const QString name = QStringLiteral("RadioButton%1").arg(mode);
      QCOMPARE(Geometry(*window, qPrintable(name)), QRect(8, tops[mode], 36, 17));
      QCOMPARE(TextOf(Control<QWidget>(*window, qPrintable(name))), QString::number(mode));
    }
    QCOMPARE(Geometry(*window, "RG_lg"), QRect(1, 231, 316, 47));
    QCOMPARE(Geometry(*window, "Ok_Btn"), QRect(320, 250, 85, 25));
    QCOMPARE(Geometry(*window, "Cancel_Btn"), QRect(410, 250, 85, 25));
    // ComboBox2 holds the hours 1 to 12; the other two lists hold 0 to 23.
    QCOMPARE(Geometry(*window, "ComboBox2").width(), 40);
    QCOMPARE(Control<QComboBox>(*window, "ComboBox2")->count(), 12);
    QCOMPARE(Control<QComboBox>(*window, "ComboBox3")->count(), 24);
    QCOMPARE(Control<QComboBox>(*window, "ComboBox5")->itemText(23), QStringLiteral("23"));
    QVERIFY(Control<QPushButton>(*window, "Ok_Btn")->isDefault());
    QCOMPARE(Control<QPushButton>(*window, "Ok_Btn")->text(), QStringLiteral("OK"));
    QVERIFY(!Control<QPushButton>(*window, "Ok_Btn")->icon().isNull());
    QVERIFY(!Control<QPushButton>(*window, "Cancel_Btn")->icon().isNull());
    QCOMPARE(Control<QPushButton>(*window, "Cancel_Btn")->text(), QStringLiteral("Отменить"));
    // The timer takes the launch's interval, here kNoTick.
    QCOMPARE(Control<QTimer>(*window, "Timer1")->interval(), kNoTick);

    // Defaults without a settings file.
    QCOMPARE(CheckedMode(*window), 0);
    // Without a settings file the language is Russian, index 3, and the lists show 6, 2 and 2.
    QCOMPARE(CheckedLanguage(*window), 3);
    QCOMPARE(Hour(*window, "ComboBox2"), QStringLiteral("6"));
    QCOMPARE(Hour(*window, "ComboBox3"), QStringLiteral("2"));
    QCOMPARE(Hour(*window, "ComboBox5"), QStringLiteral("2"));
    // Creation leaves the start pending and the timer stopped; the window has not been activated
    // yet.
    QVERIFY(window->StartPending());
    QVERIFY(!TimerActive(*window));
    // Home is QLTR/Vyr7/ under HOME, temp is Vyr7/ under TEMP, and the database list is read
    // beside the executable.
    const LoaderContext context = window->CurrentContext();
    QCOMPARE(ui::ToQString(context.HomeDir),
             ui::ToQString(installation.Root.Folder() + u"user/QLTR/Vyr7/"));
    QCOMPARE(ui::ToQString(context.TempDir),
             ui::ToQString(installation.Root.Folder() + u"tmp/Vyr7/"));
    QCOMPARE(ui::ToQString(context.DbIniPath),
             ui::ToQString(installation.Root.Folder() + u"prog/Vyr7.db.ini"));
  }

  // A press on the title band at local (200, 10) followed by a move of (50, 30) moves the window
  // by as much: from (100, 100) to (150, 130).
  void DragBandMovesTheWindow() {
    Installation installation;
    const auto window = installation.Window({});
    window->move(100, 100);
    window->show();
    QApplication::processEvents();
    QWidget* band = Control<QWidget>(*window, "RzFormShape1");
    const QPoint start = band->mapToGlobal(QPoint(200, 10));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 10), QPointF(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(band, &press);
    QMouseEvent drag(QEvent::MouseMove, QPointF(250, 40), QPointF(start + QPoint(50, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(band, &drag);
    QCOMPARE(window->pos(), QPoint(150, 130));
  }

  // One row per language index; the captions column lists the expected texts in the order of the
  // controls array in CaptionTable.
  void CaptionTable_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("captions");  // in the order of the controls below
    QTest::newRow("Qazaq")
        << 0
        << QStringList{
               u"Rej\u0131m\u0456"_qs,
               u"DB j\u00FAkte\u00FD"_qs,
               u"Jo\u0131\u00FD"_qs,
               u"     Interfe\u0131st\u0456\u0144 t\u0456l\u0456"_qs,
               u"ash\u00FD"_qs,
               u"arynda\u00FD j\u00E1ne shy\u01F5\u00FD"_qs,
               u" "_qs,
               u" sa\u01F5attan ke\u0131\u0456n orynda\u00FD"_qs,
               u"k\u00FAndel\u0456kt\u0456 "_qs,
               u" sa\u01F5atta orynda\u00FD"_qs,
               u"orynda\u00FD j\u00E1ne komp\u0131\u00FDterd\u0456 \u00F3sh\u0456r\u00FD"_qs,
               u" "_qs,
               u" sa\u01F5atta orynda\u00FD j\u00E1ne komp\u0131\u00FDterd\u0456 \u00F3sh\u0456r\u00FD"_qs};
    QTest::newRow("Kazakh")
        << 1
        << QStringList{
               u"\u0420\u0435\u0436\u0438\u043C\u0456"_qs,
               u"\u0414\u0411 \u0436\u04AF\u043A\u0442\u0435\u0443"_qs,
               u"\u0416\u043E\u044E"_qs,
               u"     \u0418\u043D\u0442\u0435\u0440\u0444\u0435\u0439\u0441\u0442\u0456\u04A3 \u0442\u0456\u043B\u0456"_qs,
               u"\u0430\u0448\u0443"_qs,
               u"\u0430\u0440\u044B\u043D\u0434\u0430\u0443 \u0436\u04D9\u043D\u0435 \u0448\u044B\u0493\u0443"_qs,
               u" "_qs,
               u" \u0441\u0430\u0493\u0430\u0442\u0442\u0430\u043D \u043A\u0435\u0439\u0456\u043D \u043E\u0440\u044B\u043D\u0434\u0430\u0443"_qs,
               u"\u043A\u04AF\u043D\u0434\u0435\u043B\u0456\u043A\u0442\u0456 "_qs,
               u" \u0441\u0430\u0493\u0430\u0442\u0442\u0430 \u043E\u0440\u044B\u043D\u0434\u0430\u0443"_qs,
               u"\u043E\u0440\u044B\u043D\u0434\u0430\u0443 \u0436\u04D9\u043D\u0435 \u043A\u043E\u043C\u043F\u044C\u044E\u0442\u0435\u0440\u0434\u0456 \u04E9\u0448\u0456\u0440\u0443"_qs,
               u" "_qs,
               u" \u0441\u0430\u0493\u0430\u0442\u0442\u0430 \u043E\u0440\u044B\u043D\u0434\u0430\u0443 \u0436\u04D9\u043D\u0435 \u043A\u043E\u043C\u043F\u044C\u044E\u0442\u0435\u0440\u0434\u0456 \u04E9\u0448\u0456\u0440\u0443"_qs};
    QTest::newRow("English") << 2
                             << QStringList{u"Mode"_qs,
                                            u"Loading DB"_qs,
                                            u"Cancel"_qs,
                                            u"     Language of interface"_qs,
                                            u"open"_qs,
                                            u"update and exit "_qs,
                                            u"update every "_qs,
                                            u" o'clock"_qs,
                                            u"daily update at "_qs,
                                            u" o'clock "_qs,
                                            u"update and turn off computer"_qs,
                                            u"update at "_qs,
                                            u" o'clock and turn off computer"_qs};
    QTest::newRow("Russian")
        << 3
        << QStringList{
               u"\u0420\u0435\u0436\u0438\u043C"_qs,
               u"\u0417\u0430\u0433\u0440\u0443\u0437\u043Aa \u0411\u0414"_qs,  // Latin a
               u"\u041E\u0442\u043C\u0435\u043D\u0438\u0442\u044C"_qs,
               u"     \u042F\u0437\u044B\u043A \u0438\u043D\u0442\u0435\u0440\u0444\u0435\u0439\u0441\u0430"_qs,
               u"\u043E\u0442\u043A\u0440\u044B\u0442\u044C"_qs,
               u"\u0432\u044B\u043F\u043E\u043B\u043D\u0438\u0442\u044C \u0438 \u0432\u044B\u0439\u0442\u0438"_qs,
               u"\u0432\u044B\u043F\u043E\u043B\u043D\u044F\u0442\u044C \u0447\u0435\u0440\u0435\u0437 "_qs,
               u" \u0447\u0430\u0441\u043E\u0432"_qs,
               u"\u0432\u044B\u043F\u043E\u043B\u043D\u044F\u0442\u044C \u0435\u0436\u0435\u0434\u043D\u0435\u0432\u043D\u043E \u0432 "_qs,
               u" \u0447\u0430\u0441\u043E\u0432 "_qs,
               u"\u0432\u044B\u043F\u043E\u043B\u043D\u0438\u0442\u044C \u0438 \u0432\u044B\u043A\u043B\u044E\u0447\u0438\u0442\u044C \u043A\u043E\u043C\u043F\u044C\u044E\u0442\u0435\u0440"_qs,
               u"\u0432\u044B\u043F\u043E\u043B\u043D\u0438\u0442\u044C \u0432 "_qs,
               u" \u0447\u0430\u0441\u043E\u0432 \u0438 \u0432\u044B\u043A\u043B\u044E\u0447\u0438\u0442\u044C \u043A\u043E\u043C\u043F\u044C\u044E\u0442\u0435\u0440"_qs};
  }
  // A language click re-captions all 13 controls and lines the rows up again; each control is
  // compared with its row's caption.
  void CaptionTable() {
    QFETCH(int, language);
    QFETCH(QStringList, captions);
    const char* const controls[] = {"Label6", "RzLabel1", "Cancel_Btn", "RG_lg",  "Label0",
                                    "Label1", "Label2",   "Label21",    "Label3", "Label31",
                                    "Label4", "Label5",   "Label51"};
    Installation installation;
    const auto window = installation.Window({});
    // Start from another language so every caption has to change.
    Control<QAbstractButton>(*window, language == 2 ? "RG_lgItem0" : "RG_lgItem2")->click();
    Control<QAbstractButton>(*window, qPrintable(QStringLiteral("RG_lgItem%1").arg(language)))
        ->click();
    // Every caption must match exactly, leading and trailing spaces included.
    for (int i = 0; i < 13; ++i) {
      QCOMPARE(TextOf(Control<QWidget>(*window, controls[i])).toStdU16String(),
               captions[i].toStdU16String());
    }
    // Untouched by any language.
    QCOMPARE(TextOf(Control<QWidget>(*window, "Ok_Btn")), QStringLiteral("OK"));
    // The Kazakh item keeps its own caption whatever the language.
    QCOMPARE(TextOf(Control<QWidget>(*window, "RG_lgItem1")), u"\u049A\u0430\u0437\u0430\u049B"_qs);
    QCOMPARE(TextOf(Control<QWidget>(*window, "RadioButton5")), QStringLiteral("5"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tavra7MainF"));
    VerifyLineUp(*window);
  }

  // Revisiting languages from both sides checks that each line-up is computed from the current
  // widths, not from where the previous language left the controls.
  void LineUpAfterSwitchingBackAndForth() {
    Installation installation;
    const auto window = installation.Window({});
    for (const int language : {0, 2, 1, 3, 0, 3, 2, 1, 0}) {
      Control<QAbstractButton>(*window, qPrintable(QStringLiteral("RG_lgItem%1").arg(language)))
          ->click();
      VerifyLineUp(*window);
    }
    // Picking an hour applies the same captions and layout again.
    const QString before = TextOf(Control<QWidget>(*window, "Label21"));
    // setCurrentIndex emits no activated, so the test emits it for the last item, hour 12, to
    // stand for the user's pick.
    auto* list = Control<QComboBox>(*window, "ComboBox2");
    list->setCurrentIndex(11);
    emit list->activated(11);
    // The label's caption does not depend on the hour chosen.
    QCOMPARE(TextOf(Control<QWidget>(*window, "Label21")), before);
    VerifyLineUp(*window);
  }

  // Each row gives the parameters and what the window shows after its first activation: the
  // checked mode and language, the three hours, whether the timer runs and the text of any error
  // box.
  void CommandLine_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("hours");  // ComboBox2, ComboBox3, ComboBox5
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("error");
    // The settings file says DefLang=en, UpdTime2=5, UpdTime3=4.
    QTest::newRow("2 en 8") << QStringList{"2", "en", "8"} << 2 << 2 << "8 4 4" << true << "";
    // An hour below the first item selects 1.
    QTest::newRow("2 ru 0") << QStringList{"2", "ru", "0"} << 2 << 3 << "1 4 4" << true << "";
    // An hour above the last item selects 12.
    QTest::newRow("2 ru 13") << QStringList{"2", "ru", "13"} << 2 << 3 << "12 4 4" << true << "";
    // In mode 3 the hour goes to ComboBox3 only, and 24 lies past 23 and selects 0.
    QTest::newRow("3 kz 24") << QStringList{"3", "kz", "24"} << 3 << 1 << "5 0 4" << true << "";
    // A negative hour also selects 0.
    QTest::newRow("3 kz -1") << QStringList{"3", "kz", "-1"} << 3 << 1 << "5 0 4" << true << "";
    QTest::newRow("3 kz 23") << QStringList{"3", "kz", "23"} << 3 << 1 << "5 23 4" << true << "";
    // Mode 5 sets ComboBox5, and the code qz selects index 0.
    QTest::newRow("5 qz 6") << QStringList{"5", "qz", "6"} << 5 << 0 << "5 4 6" << true << "";
    // Mode 4 reads no hour, so the third parameter is never checked.
    QTest::newRow("4 en 7") << QStringList{"4", "en", "7"} << 4 << 2 << "5 4 4" << true << "";
    // Even a third parameter that is not a number passes in mode 4.
    QTest::newRow("4 en x") << QStringList{"4", "en", "x"} << 4 << 2 << "5 4 4" << true << "";
    // An unknown mode falls back to 0; with a single parameter the language stays the English from
    // the settings.
    QTest::newRow("7") << QStringList{"7"} << 0 << 2 << "5 4 4" << true << "";
    // A first parameter that is not a number gives mode 0 without an error box.
    QTest::newRow("x") << QStringList{"x"} << 0 << 2 << "5 4 4" << true << "";
    // Language codes are matched as written: EN is not en, and the window ends at Russian.
    QTest::newRow("1 EN") << QStringList{"1", "EN"} << 1 << 3 << "5 4 4" << true << "";
    // Parameters after the third are ignored.
    QTest::newRow("2 ru 6 extra") << QStringList{"2", "ru", "6", "9"} << 2 << 3 << "6 4 4" << true
                                  << "";
    // An hour that is not a number fails in mode 3: one critical box, no timer, the language
    // already applied stays, and the hours keep the settings' values.
    QTest::newRow("3 ru x") << QStringList{"3", "ru", "x"} << 3 << 3 << "5 4 4" << false
                            << "'x' is not a valid integer value.";
    // Without parameters the window waits for OK: no timer and no box.
    QTest::newRow("none") << QStringList{} << 0 << 2 << "5 4 4" << false << "";
  }
  // show() followed by processEvents lets the activation queued by the first show run before the
  // checks.
  void CommandLine() {
    QFETCH(QStringList, parameters);
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(QString, hours);
    QFETCH(bool, starts);
    QFETCH(QString, error);
    // UpdTime2 feeds ComboBox2, and UpdTime3 feeds both ComboBox3 and ComboBox5, hence "5 4 4"
    // wherever the command line sets no hour.
    Installation installation("[Loader]\nDefLang=en\nUpdTime2=5\nUpdTime3=4\n");
    // Records each modal box shown; the checks below read it through Shown().
    ui::ModalBoxCloser closer;
    const auto window = installation.Window(parameters);
    window->show();
    QApplication::processEvents();  // the queued first activation

    QCOMPARE(CheckedMode(*window), mode);
    QCOMPARE(CheckedLanguage(*window), language);
    QCOMPARE(Hour(*window, "ComboBox2") + " " + Hour(*window, "ComboBox3") + " " +
                 Hour(*window, "ComboBox5"),
             hours);
    QCOMPARE(TimerActive(*window), starts);
    // A started timer has not ticked at kNoTick, so the start is still pending.
    QVERIFY(window->StartPending());
    if (error.isEmpty()) {
      QVERIFY(closer.Shown().empty());
    } else {
      QCOMPARE(closer.Shown().size(), std::size_t{1});
      QCOMPARE(closer.Shown()[0].Text, error);
      QCOMPARE(closer.Shown()[0].Icon, QMessageBox::Critical);
    }
    VerifyLineUp(*window);
    QVERIFY(installation.Host.Calls.empty());  // nothing runs before the tick
  }

  // At 5 ms the first tick runs the bootstrap and a later tick closes the window, which
  // QTRY_VERIFY waits for.
  void CommandLineRunsTheBootstrapOnceAndCloses() {
    Installation installation;
    const auto window = installation.Window({"1", "en"}, 5);
    window->show();
    QTRY_VERIFY(!window->isVisible());
    // No database list: the bootstrap said so once, through the host.
    QCOMPARE(installation.Host.Messages.size(), std::size_t{1});
    QVERIFY(installation.Host.Messages[0].Text == u"БД не найдена!!!");
    // The tick that ran the bootstrap cleared the pending start.
    QVERIFY(!window->StartPending());
  }

  // Without parameters activation starts nothing. Return presses the default OK, which starts the
  // timer; a second OK while it runs does not start it again, and the single host message shows a
  // single bootstrap run.
  void OkStartsTheBootstrapOnlyOnce() {
    Installation installation;
    const auto window = installation.Window({}, 5);
    window->show();
    QApplication::processEvents();
    QVERIFY(!TimerActive(*window));
    QTest::keyClick(window.get(), Qt::Key_Return);
    QVERIFY(TimerActive(*window));
    Control<QPushButton>(*window, "Ok_Btn")->click();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(installation.Host.Messages.size(), std::size_t{1});
  }

  // Cancel by button, by Escape, and by button after OK has started a timer at kNoTick.
  void CancelAndEscapeCloseWithoutStarting_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("okFirst");
    QTest::newRow("button") << false << false;
    QTest::newRow("Escape") << true << false;
    QTest::newRow("button after OK") << false << true;
  }
  void CancelAndEscapeCloseWithoutStarting() {
    QFETCH(bool, byKey);
    QFETCH(bool, okFirst);
    Installation installation;
    const auto window = installation.Window({});
    window->show();
    QApplication::processEvents();
    // With okFirst a timer is running, but it cannot tick before the window closes.
    if (okFirst) Control<QPushButton>(*window, "Ok_Btn")->click();
    if (byKey) {
      QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
      Control<QPushButton>(*window, "Cancel_Btn")->click();
    }
    QVERIFY(!window->isVisible());
    // Closing before any tick leaves the host untouched.
    QVERIFY(installation.Host.Calls.empty());
  }

  // A failing bootstrap shows its box and keeps the window open. The next OK starts the timer
  // again, and with no start pending that tick only closes the window.
  void ABootstrapErrorLeavesTheWindowOpenUntilOk() {
    Installation installation;
    // A folder where the child's settings file belongs: writing it fails.
    std::filesystem::create_directories(installation.Root.Path() / "user" / "QLTR" / "Vyr7" /
                                        "Lumb.prog.ini");
    ui::ModalBoxCloser closer;
    const auto window = installation.Window({"0", "ru"}, 5);
    window->show();
    // Waits for the box raised by the first tick.
    QTRY_COMPARE(closer.Shown().size(), std::size_t{1});
    QCOMPARE(closer.Shown()[0].Text,
             "Unable to write to " +
                 ui::ToQString(installation.Root.Folder() + u"user/QLTR/Vyr7/Lumb.prog.ini") + ".");
    QVERIFY(window->isVisible());
    // The failed tick cleared the pending start and left the timer stopped.
    QVERIFY(!window->StartPending());
    QVERIFY(!TimerActive(*window));
    Control<QPushButton>(*window, "Ok_Btn")->click();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(closer.Shown().size(), std::size_t{1});  // the bootstrap did not run again
  }
};

// QTEST_MAIN makes the QApplication and runs every private slot in order; the moc include supplies
// the meta-object code that the Q_OBJECT class defined in this file needs.
QTEST_MAIN(Tavra7MainUTest)
#include "Tavra7MainU_test.moc"
