// TTavra7MainF: the one window of Tavra7, in which the user picks the loader's
// mode, hour and interface language, or which takes them from the command line
// and runs unattended. The window owns its controls, its timer and (unless one
// is given) the Qt bootstrap host; it reads settings through StartSettings and
// hands the choice to RunLoader. GUI thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "LoaderParameters.h"
#include "RunLoader.h"

class BootstrapHost;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TDragBand;
class TRecessedLabel;

struct Tavra7Launch {
  std::u16string ExecutablePath;  // the full path the program runs as
  QStringList Parameters;         // the program's own command-line arguments
  int TimerIntervalMs = 1000;     // interval of Timer1
  BootstrapHost* Host = nullptr;  // not owned; null: the window's Qt host
};

class TTavra7MainF : public QWidget {
 public:
  explicit TTavra7MainF(Tavra7Launch launch, QWidget* parent = nullptr);
  ~TTavra7MainF() override;

  // Creation: paths and folders, initial hours, language and mode.
  void FormCreate();
  // The first activation: applies the command line, moves the window beside
  // the task bar and, with parameters, enables the timer. Runs once, queued
  // after the window is first shown.
  void FormActivate();
  void PlaceAtTaskBar();
  // Gives the captioned controls the texts of the selected language and lines
  // the hour rows up behind the labels before them.
  void RG_lgClick();
  void Ok_BtnClick();
  void Cancel_BtnClick();
  // First tick: runs the bootstrap; the next tick closes the window.
  void Timer1Timer();
  void ComboBox2Change() { RG_lgClick(); }
  void ComboBox3Change() { RG_lgClick(); }
  void ComboBox5Change() { RG_lgClick(); }

  // The choice as the loader gets it: mode, language and the three hours.
  LoaderChoice CurrentChoice() const;
  LoaderContext CurrentContext() const;
  bool StartPending() const { return FStartPending; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  // A length of the 96-dpi design in the screen's logical pixels.
  int Scaled(int designPixels) const;
  QLabel* AddLabel(const char* name, const QString& text, int left, int top);
  QComboBox* AddHourList(const char* name, int first, int last, int left, int top);
  int LanguageIndex() const;
  void ApplyCommandLine();

  LoaderContext FContext;  // from the settings read at creation
  bool FStartPending = false;

  Tavra7Launch Launch;
  std::unique_ptr<BootstrapHost> OwnHost;
  double Scale = 1.0;
  bool Activated = false;

  TDragBand* RzFormShape1 = nullptr;
  TRecessedLabel* RzLabel1 = nullptr;
  QLabel* Label6 = nullptr;
  std::array<QRadioButton*, 6> RadioButtons{};
  QButtonGroup* Modes = nullptr;
  QLabel* Label0 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLabel* Label21 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QLabel* Label31 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* ComboBox5 = nullptr;
  QLabel* Label51 = nullptr;
  QGroupBox* RG_lg = nullptr;
  QButtonGroup* RG_lgItems = nullptr;
  QPushButton* Ok_Btn = nullptr;
  QPushButton* Cancel_Btn = nullptr;
  QTimer* Timer1 = nullptr;
};
