/*
 * Builds and runs the frameless launcher window. The constructor lays out controls at 96-dpi
 * design positions scaled to the screen, then FormCreate fills them from the settings file. On the
 * first show FormActivate is queued: it applies the command line, places the window at the task
 * bar, and starts Timer1 when there are parameters. Ok_Btn starts the same timer. Timer1Timer runs
 * RunLoader once under the start log and restarts the timer, and FStartPending makes the following
 * tick close the window.
 */
#include "Tavra7MainU.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <cmath>

#include "Captions.h"
#include "Choices.h"
#include "ExceptionDisplay.h"
#include "IntegerText.h"
#include "Languages.h"
#include "LoggedStart.h"
#include "QtBootstrapHost.h"
#include "QtText.h"
#include "StartSettings.h"
#include "TitleBand.h"
#include "WorkArea.h"

namespace {

constexpr int kDesignDpi = 96;
const QColor kBackground(170, 203, 226);
const QColor kTitleText(43, 68, 101);

// A QLabel is resized to its new text, so RG_lgClick can place the next control at its right edge.
// A null control, from a name findChild did not find, or a control of any other type is left
// unchanged.
void SetCaption(QWidget* control, const QString& text) {
  if (auto* title = dynamic_cast<TRecessedLabel*>(control)) {
    title->setText(text);  // the title keeps its band's size
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
    label->adjustSize();
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  }
}

// Qt's position and size become left, top, right and bottom; for example, a 1920x1080 rectangle at
// 0,0 gives {0, 0, 1920, 1080}.
TRect ToTRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

}  // namespace

TTavra7MainF::TTavra7MainF(Tavra7Launch launch, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), Launch(std::move(launch)) {
  // When the launch brings no host, the window makes and owns a Qt one, so Launch.Host is not null
  // past this point.
  if (Launch.Host == nullptr) {
    OwnHost = std::make_unique<ui::QtBootstrapHost>(this);
    Launch.Host = OwnHost.get();
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // At 144 logical dpi Scale is 1.5, so Scaled(40) gives 60.
    Scale = screen->logicalDotsPerInch() / kDesignDpi;
  }
  CreateControls();
  // The controls must exist before FormCreate sets them from the settings.
  FormCreate();
}

TTavra7MainF::~TTavra7MainF() = default;

int TTavra7MainF::Scaled(int designPixels) const {
  // Rounds to the nearest pixel: Scaled(13) at a scale of 1.25 is 16.25, giving 16.
  return static_cast<int>(std::lround(designPixels * Scale));
}

QLabel* TTavra7MainF::AddLabel(const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->move(Scaled(left), Scaled(top));
  label->adjustSize();
  return label;
}

QComboBox* TTavra7MainF::AddHourList(const char* name, int first, int last, int left, int top) {
  auto* list = new QComboBox(this);
  list->setObjectName(QString::fromLatin1(name));
  // Item index equals hour minus first: ComboBox2 index 0 is "1", and ComboBox3 index 7 is "7".
  for (int hour = first; hour <= last; ++hour) list->addItem(QString::number(hour));
  list->setCurrentIndex(0);
  list->setGeometry(Scaled(left), Scaled(top), Scaled(40), Scaled(21));
  return list;
}

void TTavra7MainF::CreateControls() {
  setObjectName(QStringLiteral("Tavra7MainF"));
  setWindowTitle(QStringLiteral("Tavra7MainF"));
  setFixedSize(Scaled(501), Scaled(283));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(Scaled(13));
  setFont(font);

  RzFormShape1 = new TDragBand(this);
  RzFormShape1->setObjectName(QStringLiteral("RzFormShape1"));
  // width() is already the scaled fixed width, so this must come after setFixedSize.
  RzFormShape1->setGeometry(0, 0, width(), Scaled(31));
  RzLabel1 = new TRecessedLabel(QStringLiteral("Загрузкa БД"), kTitleText, this);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  RzLabel1->setGeometry(0, 0, Scaled(410), Scaled(31));

  Label6 = AddLabel("Label6", QStringLiteral("     Режим"), 1, 37);
  Modes = new QButtonGroup(this);
  constexpr std::array<int, 6> kModeTops = {56, 80, 108, 136, 164, 192};
  for (int mode = 0; mode < 6; ++mode) {
    auto* button = new QRadioButton(QString::number(mode), this);
    button->setObjectName(QStringLiteral("RadioButton%1").arg(mode));
    button->setGeometry(Scaled(8), Scaled(kModeTops[mode]), Scaled(36), Scaled(17));
    // Button ids equal mode numbers, so Modes->checkedId() gives the mode directly.
    Modes->addButton(button, mode);
    RadioButtons[mode] = button;
  }
  RadioButtons[0]->setChecked(true);

  Label0 = AddLabel("Label0", QStringLiteral("Открыть"), 50, 57);
  Label1 = AddLabel("Label1", QStringLiteral("загрузить и выйти"), 50, 81);
  Label2 = AddLabel("Label2", QStringLiteral("выполнять через "), 50, 109);
  ComboBox2 = AddHourList("ComboBox2", 1, kEveryHoursItemCount, 172, 106);
  Label21 = AddLabel("Label21", QStringLiteral(" часов"), 212, 109);
  Label3 = AddLabel("Label3", QStringLiteral("Выполнять ежедневно в"), 50, 137);
  ComboBox3 = AddHourList("ComboBox3", 0, kDayHourItemCount - 1, 212, 134);
  Label31 = AddLabel("Label31", QStringLiteral(" часов"), 250, 137);
  Label4 = AddLabel("Label4", QStringLiteral("загрузить и выключить компьютер"), 50, 165);
  Label5 = AddLabel("Label5", QStringLiteral("Выполнить в"), 50, 193);
  ComboBox5 = AddHourList("ComboBox5", 0, kDayHourItemCount - 1, 132, 190);
  Label51 = AddLabel("Label51", QStringLiteral(" часов и выключить компьютер"), 176, 193);
  // QComboBox::activated fires only on the user's choice and not on setCurrentIndex, which is why
  // FormCreate calls the change handlers itself.
  connect(ComboBox2, &QComboBox::activated, this,
          [this] { ui::RunGuarded([this] { ComboBox2Change(); }); });
  connect(ComboBox3, &QComboBox::activated, this,
          [this] { ui::RunGuarded([this] { ComboBox3Change(); }); });
  connect(ComboBox5, &QComboBox::activated, this,
          [this] { ui::RunGuarded([this] { ComboBox5Change(); }); });

  RG_lg = new QGroupBox(QStringLiteral("     Язык интерфейса "), this);
  RG_lg->setObjectName(QStringLiteral("RG_lg"));
  RG_lg->setGeometry(Scaled(1), Scaled(231), Scaled(316), Scaled(47));
  auto* columns = new QHBoxLayout(RG_lg);
  columns->setContentsMargins(Scaled(8), Scaled(2), Scaled(4), Scaled(2));
  columns->setSpacing(0);
  RG_lgItems = new QButtonGroup(this);
  const std::array<QString, 4> items = {QStringLiteral("Qazaq"), QStringLiteral("Қазақ"),
                                        QStringLiteral("English"), QStringLiteral("Русский")};
  for (int index = 0; index < 4; ++index) {
    auto* item = new QRadioButton(items[index], RG_lg);
    item->setObjectName(QStringLiteral("RG_lgItem%1").arg(index));
    RG_lgItems->addButton(item, index);
    columns->addWidget(item, 1);
  }
  RG_lgItems->button(kRussianIndex)->setChecked(true);
  // idClicked does not fire on setChecked, so FormCreate and ApplyCommandLine call RG_lgClick
  // themselves.
  connect(RG_lgItems, &QButtonGroup::idClicked, this,
          [this] { ui::RunGuarded([this] { RG_lgClick(); }); });

  Ok_Btn =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
  Ok_Btn->setObjectName(QStringLiteral("Ok_Btn"));
  Ok_Btn->setGeometry(Scaled(320), Scaled(250), Scaled(85), Scaled(25));
  Ok_Btn->setDefault(true);
  connect(Ok_Btn, &QPushButton::clicked, this,
          [this] { ui::RunGuarded([this] { Ok_BtnClick(); }); });
  Cancel_Btn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("Выйти"), this);
  Cancel_Btn->setObjectName(QStringLiteral("Cancel_Btn"));
  Cancel_Btn->setGeometry(Scaled(410), Scaled(250), Scaled(85), Scaled(25));
  connect(Cancel_Btn, &QPushButton::clicked, this,
          [this] { ui::RunGuarded([this] { Cancel_BtnClick(); }); });
  // A plain QWidget gives no default-button behaviour, so Return and Enter are bound to Ok_Btn and
  // Escape to Cancel_Btn by shortcut.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, Ok_Btn,
            &QPushButton::click);
  }
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, Cancel_Btn,
          &QPushButton::click);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(Launch.TimerIntervalMs);
  connect(Timer1, &QTimer::timeout, this, [this] { ui::RunGuarded([this] { Timer1Timer(); }); });
}

void TTavra7MainF::FormCreate() {
  const StartSettings settings = ReadStartSettings(Launch.ExecutablePath);
  FContext = LoaderContextOf(settings);
  ComboBox2->setCurrentIndex(settings.EveryHoursIndex);
  // Each change handler runs right after its list is set, since setting the index raises no
  // activated signal.
  ComboBox2Change();
  ComboBox3->setCurrentIndex(settings.DayHourIndex);
  // ComboBox3 and ComboBox5 start from the same DayHourIndex setting.
  ComboBox5->setCurrentIndex(settings.DayHourIndex);
  ComboBox3Change();
  ComboBox5Change();
  // LanguageIndexFromDefLang yields only 0 to 3, so button() always finds an item here.
  RG_lgItems->button(settings.LanguageIndex)->setChecked(true);
  RG_lgClick();
  // With this flag set, the first Timer1 tick runs the loader rather than closing the window.
  FStartPending = true;
  RadioButtons[0]->setChecked(true);
}

void TTavra7MainF::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (Activated) return;
  Activated = true;
  // Queued, so FormActivate runs once control is back in the event loop after the show; Activated
  // limits this to the first show.
  QMetaObject::invokeMethod(
      this, [this] { ui::RunGuarded([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TTavra7MainF::FormActivate() {
  // Once a run has begun there is nothing left to apply, and the window is only repainted.
  if (!FStartPending) {
    update();
    return;
  }
  ApplyCommandLine();
  PlaceAtTaskBar();
  update();
  // Without parameters the window waits for OK; with any, the first tick runs the loader on its
  // own.
  if (FStartPending && !Launch.Parameters.isEmpty()) Timer1->start();
}

void TTavra7MainF::ApplyCommandLine() {
  const QStringList& parameters = Launch.Parameters;
  if (parameters.isEmpty()) return;
  // The mode is read from the leading digits: "3x" gives 3, while "9" and "abc" give 0.
  RadioButtons[ModeFromParameter(LeadingInteger(ui::ToU16(parameters[0])))]->setChecked(true);
  if (parameters.size() >= 2) {
    // An unknown code selects Russian.
    RG_lgItems->button(LanguageIndexFromParameter(ui::ToU16(parameters[1])))->setChecked(true);
    RG_lgClick();
  }
  if (parameters.size() < 3) return;
  // The third parameter is read strictly and only for the checked mode's list; text that is not a
  // whole integer raises PlatformError out to the ui::RunGuarded around FormActivate.
  if (RadioButtons[2]->isChecked()) {
    // For example, "20" under mode 2 is clamped to 12, giving index 11; "25" under mode 3 gives
    // index 0.
    ComboBox2->setCurrentIndex(EveryHoursIndex(StrictInteger(ui::ToU16(parameters[2]))));
  } else if (RadioButtons[3]->isChecked()) {
    ComboBox3->setCurrentIndex(DayHourIndexFromParameter(StrictInteger(ui::ToU16(parameters[2]))));
  } else if (RadioButtons[5]->isChecked()) {
    ComboBox5->setCurrentIndex(DayHourIndexFromParameter(StrictInteger(ui::ToU16(parameters[2]))));
  }
}

void TTavra7MainF::PlaceAtTaskBar() {
  const QScreen* screen = this->screen();
  if (screen != nullptr) {
    const QRect geometry = screen->geometry();
    TRect area;
    // When GetWorkArea fails, the window stays where it is.
    if (GetWorkArea(area, {geometry.x(), geometry.y(), geometry.width(), geometry.height()},
                    TaskBarFromGeometry(ToTRect(geometry), ToTRect(screen->availableGeometry())))) {
      // The frame's width and height are subtracted from the work area's Right and Bottom, putting
      // the window in its bottom-right corner.
      move(area.Right - frameGeometry().width(), area.Bottom - frameGeometry().height());
    }
  }
  update();
}

void TTavra7MainF::RG_lgClick() {
  const auto& captions = CaptionsFor(LanguageIndex());
  for (std::size_t i = 0; i < kCaptionedControlCount; ++i) {
    // Controls are found by object name, so each name in kCaptionedControls must match a
    // setObjectName in CreateControls.
    SetCaption(findChild<QWidget*>(ui::ToQString(kCaptionedControls[i])),
               ui::ToQString(captions[i]));
  }
  // Captions change width with the language, so each hour list is moved to the right edge of the
  // label before it and the next label to the list's right edge; vertical positions stay.
  ComboBox2->move(Label2->x() + Label2->width(), ComboBox2->y());
  Label21->move(ComboBox2->x() + ComboBox2->width(), Label21->y());
  ComboBox3->move(Label3->x() + Label3->width(), ComboBox3->y());
  Label31->move(ComboBox3->x() + ComboBox3->width(), Label31->y());
  ComboBox5->move(Label5->x() + Label5->width(), ComboBox5->y());
  Label51->move(ComboBox5->x() + ComboBox5->width(), Label51->y());
  update();
}

void TTavra7MainF::Ok_BtnClick() {
  // A click while the timer runs does nothing, so one click starts at most one run.
  if (!Timer1->isActive()) Timer1->start();
}

void TTavra7MainF::Cancel_BtnClick() {
  close();
}

void TTavra7MainF::Timer1Timer() {
  // The tick that follows a run closes the window.
  if (!FStartPending) {
    close();
    return;
  }
  FStartPending = false;
  // The timer is stopped during the run so that no tick, for example one during RunLoader's
  // message boxes, closes the window mid-run.
  Timer1->stop();
  std::vector<std::u16string> parameters;
  for (const QString& parameter : Launch.Parameters) parameters.push_back(ui::ToU16(parameter));
  RunLoggedStart(*Launch.Host,
                 DescribeTavra7Start(FContext, Launch.ExecutablePath, std::move(parameters)),
                 [this] {
                   // The context and choice are read when the run starts, so changes made before
                   // the tick count.
                   RunLoader(CurrentContext(), CurrentChoice(), *Launch.Host);
                   return std::u16string();  // its boxes are shown, and logged, as it runs
                 });
  Timer1->start();
}

int TTavra7MainF::LanguageIndex() const {
  const int index = RG_lgItems->checkedId();
  // checkedId is -1 when no item is checked, and that case counts as Russian.
  return index >= 0 ? index : kRussianIndex;
}

LoaderChoice TTavra7MainF::CurrentChoice() const {
  LoaderChoice choice;
  // Likewise, an unchecked mode group counts as mode 0.
  choice.Mode = Modes->checkedId() >= 0 ? Modes->checkedId() : 0;
  choice.LanguageIndex = LanguageIndex();
  // The list texts, such as "6", pass to the loader's command line unchanged.
  choice.EveryHours = ui::ToU16(ComboBox2->currentText());
  choice.DailyHour = ui::ToU16(ComboBox3->currentText());
  choice.OffHour = ui::ToU16(ComboBox5->currentText());
  return choice;
}

LoaderContext TTavra7MainF::CurrentContext() const {
  return FContext;
}
