// Tests of the shared Qt pieces: the exception display's text rule, the message
// box and its line on standard error, and the application entry's handling of
// a main window that cannot be created.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <stdexcept>

#include "ApplicationEntry.h"
#include "ExceptionDisplay.h"
#include "MessageBox.h"
#include "ModalBoxCloser.h"
#include "PlatformError.h"

namespace {

// Sends standard error into a temporary file for the life of the object.
class StandardErrorCapture {
 public:
  // Flushes stderr before the dup2 so output already buffered goes to the real stream, not the
  // file; Saved keeps a duplicate of the original descriptor for Restore.
  StandardErrorCapture() : File(std::tmpfile()), Saved(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(File), STDERR_FILENO);
  }
  ~StandardErrorCapture() {
    Restore();
    std::fclose(File);
  }
  // Restores stderr first, so everything flushed so far is in the file and later output is not,
  // then rereads the file from its start and decodes it as UTF-8.
  QString Text() {
    Restore();
    std::rewind(File);
    QByteArray bytes;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, File)) > 0;) {
      bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return QString::fromUtf8(bytes);
  }

 private:
  // Saved of -1 marks the stream as already restored, so the destructor after Text() neither calls
  // dup2 a second time nor closes the descriptor twice.
  void Restore() {
    if (Saved < 0) return;
    std::fflush(stderr);
    dup2(Saved, STDERR_FILENO);
    close(Saved);
    Saved = -1;
  }
  std::FILE* File;
  int Saved;
};

}  // namespace

class UiTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows trace the rule by code unit: "/" sorts above "." and gets a full stop, while "!" and
  // ")" sort below it and "." is not above itself, so those stay as they are; an empty message
  // stays empty.
  void ExceptionTextGetsFullStopAfterHighCharacter_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Unable to write to a.ini"
                            << "Unable to write to a.ini.";
    QTest::newRow("digit") << "code 5"
                           << "code 5.";
    QTest::newRow("quote") << "'x' is not a valid integer value"
                           << "'x' is not a valid integer value.";
    QTest::newRow("cyrillic") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
    QTest::newRow("slash above full stop") << "folder/"
                                           << "folder/.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation below") << "Stop!"
                                       << "Stop!";
    QTest::newRow("parenthesis below") << "(none)"
                                       << "(none)";
    QTest::newRow("empty") << ""
                           << "";
  }
  void ExceptionTextGetsFullStopAfterHighCharacter() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::ExceptionDisplayText(message), shown);
  }

  // The closer must exist before the box is shown, because its timer closes the box from inside
  // the box's own modal loop; without it the test would block.
  void MessageBoxIsPlainAndMirroredToStandardError() {
    ui::ModalBoxCloser closer;
    StandardErrorCapture capture;
    ui::ShowMessageBox(nullptr, QStringLiteral("Внимание !"),
                       QStringLiteral("Не могу создать каталог /x/"));
    QCOMPARE(capture.Text(), QStringLiteral("Внимание !: Не могу создать каталог /x/\n"));
    QCOMPARE(closer.Shown().size(), std::size_t{1});
    const ui::ShownBox& box = closer.Shown()[0];
    QCOMPARE(box.Title, QStringLiteral("Внимание !"));
    QCOMPARE(box.Text, QStringLiteral("Не могу создать каталог /x/"));
    QCOMPARE(box.Icon, QMessageBox::NoIcon);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // The second row throws the int 7, which is not a std::exception, so the expected text is empty.
  void FailedMainWindowIsShownAsException_data() {
    QTest::addColumn<bool>("throwsException");
    QTest::addColumn<QString>("shown");
    QTest::newRow("platform error") << true << "'x' is not a valid integer value.";
    QTest::newRow("not an exception") << false << "";
  }
  void FailedMainWindowIsShownAsException() {
    QFETCH(bool, throwsException);
    QFETCH(QString, shown);
    ui::ModalBoxCloser closer;
    StandardErrorCapture capture;
    // The factory never returns a window; both rows leave it by throwing, and the test expects
    // exactly one critical box titled with the application name.
    const int exitCode = ui::RunMainWindow([&]() -> std::unique_ptr<QWidget> {
      if (throwsException) throw platform::PlatformError("'x' is not a valid integer value");
      throw 7;
    });
    // Exit code 0 is expected even though no main window was created.
    QCOMPARE(exitCode, 0);
    QCOMPARE(closer.Shown().size(), std::size_t{1});
    const ui::ShownBox& box = closer.Shown()[0];
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Title, QCoreApplication::applicationName());
    QCOMPARE(box.Text, shown);
    QCOMPARE(capture.Text(), QCoreApplication::applicationName() + ": " + shown + "\n");
  }

  // A single-shot timer bound to the window closes it after 10 ms, which ends RunMainWindow's loop
  // without a user; created shows that the factory actually ran.
  void MainWindowRunsUntilItCloses() {
    QWidget* created = nullptr;
    const int exitCode = ui::RunMainWindow([&] {
      auto window = std::make_unique<QWidget>();
      created = window.get();
      QTimer::singleShot(10, created, &QWidget::close);
      return window;
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(created != nullptr);
  }
};

QTEST_MAIN(UiTest)
#include "ui_test.moc"
