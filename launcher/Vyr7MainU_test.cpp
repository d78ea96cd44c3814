#include <QtTest>
class T : public QObject {
  Q_OBJECT
};
QTEST_MAIN(T)
#include "Vyr7MainU_test.moc"
