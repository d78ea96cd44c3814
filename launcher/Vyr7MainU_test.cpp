// The launcher's form, driven offscreen with a short closing interval: role
// fields, caption and minimised state after creation, the error box at the
// tick, a run that succeeds without a box, and an exception during creation
// shown by the standard exception display while the form still closes.
#include "Vyr7MainU.h"

#include <unistd.h>

#include <QApplication>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "InstallationWriter.h"
#include "ModalBoxCloser.h"
#include "QtText.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// Short enough for a fast test; the tick is still after creation.
constexpr int kTestInterval = 50;
constexpr int kWaitMilliseconds = 20000;

// A program folder, HOME and TEMP in a fresh folder of the test.
struct Installation {
  Installation() {
    fs::create_directories(Program);
    Environment.SetHomeFolder(Root.Path() / "userhome");
    Environment.Set("TEMP", (Root.Path() / "usertemp").string());
  }
  std::u16string ExePath(const char* name) const { return platform::FromPath(Program / name); }
  fs::path In(const char* relative) const { return Root.Path() / relative; }

  TempDir Root;
  fs::path Program = Root.Path() / "program";
  ScopedEnvironment Environment;
};

QString Q(std::u16string_view text) {
  return ui::ToQString(text);
}

}  // namespace

class Vyr7MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void FailedRunShowsItsErrorAtTheTickAndCloses() {
    Installation installation;
    ui::ModalBoxCloser boxes;
    TVyr7MainForm form(installation.ExePath("Tavra67"), {}, kTestInterval);

    QCOMPARE(form.windowTitle(), QStringLiteral("Tavra67"));
    QVERIFY(form.windowState() & Qt::WindowMinimized);
    QCOMPARE(Q(form.Launcher().Role.FamilyName), QStringLiteral("Lumx"));
    QCOMPARE(Q(form.Launcher().Role.LoaderExe), QStringLiteral("Lumb.LoaderX.exe"));
    const fs::path home = installation.In("userhome/QLTR/Vyr6");
    QVERIFY(fs::is_directory(home));
    QVERIFY(fs::is_directory(installation.In("usertemp/Vyr6")));
    const QString expected =
        QStringLiteral("БД не найдены!!!") + QString::fromStdString(home.string()) + "/";
    QCOMPARE(Q(form.ErrorMessage()), expected);
    QVERIFY(boxes.Shown().empty());

    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kWaitMilliseconds);
    QCOMPARE(boxes.Shown().size(), std::size_t{1});
    QCOMPARE(boxes.Shown()[0].Title, QStringLiteral("Ошибка!!!"));
    QCOMPARE(boxes.Shown()[0].Text, expected);
    QCOMPARE(boxes.Shown()[0].Icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.Shown()[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void SuccessfulRunClosesWithoutABox() {
    Installation installation;
    const std::string script = "#!/bin/sh\ntouch \"$0.ran\"\n";
    const FileToStore files[] = {{u"Lumb.Lumb.exe", {script.begin(), script.end()}}};
    WriteInstalledDatabase(platform::FromPath(installation.Program / "Db" / "RU_VYR") + u"/",
                           u"RU_VYR", 1, files);
    AddDatabaseToList(platform::FromPath(installation.Program / "Vyr7.db.ini"), u"RU_VYR");
    ui::ModalBoxCloser boxes;
    TVyr7MainForm form(installation.ExePath("Start"), {}, kTestInterval);

    QCOMPARE(form.windowTitle(), QStringLiteral("Start"));
    QCOMPARE(Q(form.ErrorMessage()), QString());
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kWaitMilliseconds);
    QVERIFY(boxes.Shown().empty());
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(installation.In("userhome/QLTR/Vyr7/Lumb.Lumb.exe.ran")),
                             kWaitMilliseconds);
  }

  // A temporary folder planted as a symlink, or owned by another user (as
  // root): the error box at the tick names it; nothing is written for the
  // child and nothing starts.
  void UnsafeTemporaryFolderIsRefusedAtTheTick() {
    for (const bool foreign : {false, true}) {
      if (foreign && geteuid() != 0) QSKIP("giving a folder to another user needs root");
      Installation installation;
      const std::string script = "#!/bin/sh\ntouch \"$0.ran\"\n";
      const FileToStore files[] = {{u"Lumb.Lumb.exe", {script.begin(), script.end()}}};
      WriteInstalledDatabase(platform::FromPath(installation.Program / "Db" / "RU_VYR") + u"/",
                             u"RU_VYR", 1, files);
      AddDatabaseToList(platform::FromPath(installation.Program / "Vyr7.db.ini"), u"RU_VYR");
      const fs::path temp = installation.In("usertemp/Vyr7");
      fs::create_directories(installation.In("planted"));
      fs::create_directories(temp.parent_path());
      if (foreign) {
        fs::create_directory(temp);
        QCOMPARE(chown(temp.c_str(), 65534, 65534), 0);
      } else {
        fs::create_directory_symlink(installation.In("planted"), temp);
      }
      ui::ModalBoxCloser boxes;
      TVyr7MainForm form(installation.ExePath("Start"), {}, kTestInterval);

      const QString expected =
          QStringLiteral("Не могу создать каталог ") + QString::fromStdString(temp.string()) + "/";
      QCOMPARE(Q(form.ErrorMessage()), expected);
      form.show();
      QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kWaitMilliseconds);
      QCOMPARE(boxes.Shown().size(), std::size_t{1});
      QCOMPARE(boxes.Shown()[0].Title, QStringLiteral("Ошибка!!!"));
      QCOMPARE(boxes.Shown()[0].Text, expected);
      const fs::path home = installation.In("userhome/QLTR/Vyr7");
      QVERIFY(fs::is_directory(home));
      // Nothing for the child: the start log alone, which tells the refusal.
      QCOMPARE(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1);
      QVERIFY(ReadText(home / "Vyr.log")
                  .find("no program started; it shows Ошибка!!!: " + expected.toStdString()) !=
              std::string::npos);
      QVERIFY(fs::is_empty(installation.In("planted")));
    }
  }

  // The home folder lies below a regular file: the first write of the
  // bootstrap raises. The tick may come while the exception box is still
  // open; the form closes all the same, without an error box of its own.
  void ExceptionDuringCreationIsShownAndTheFormStillCloses() {
    const int intervals[] = {kTestInterval, 1};
    for (const int interval : intervals) {
      Installation installation;
      std::ofstream(installation.In("blocker")) << "a file, not a folder";
      std::ofstream(installation.Program / "Vyr6.prog.ini")
          << "[Vyr6]\nHomePath=" << installation.In("blocker/home").string() << "\n";
      ui::ModalBoxCloser boxes;
      TVyr7MainForm form(installation.ExePath("Vyr6"), {}, interval);

      QCOMPARE(boxes.Shown().size(), std::size_t{1});
      QCOMPARE(boxes.Shown()[0].Title, QCoreApplication::applicationName());
      QCOMPARE(boxes.Shown()[0].Icon, QMessageBox::Critical);
      const QString file =
          QString::fromStdString(installation.In("blocker/home/Lumb.prog.ini").string());
      QCOMPARE(boxes.Shown()[0].Text, "Unable to write to " + file + ".");
      QCOMPARE(Q(form.ErrorMessage()), QString());

      form.show();
      QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kWaitMilliseconds);
      QCOMPARE(boxes.Shown().size(), std::size_t{1});
    }
  }
};

QTEST_MAIN(Vyr7MainFormTest)
#include "Vyr7MainU_test.moc"
