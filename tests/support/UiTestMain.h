#pragma once

#include <ChineseUi.h>

#include <QApplication>
#include <QTest>

// main() for a Qt Test program against the real widgets: the same application set-up as the
// program itself (Chinese translations and fonts), then the test class.
#define LORVIK_UI_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                     \
    {                                                                                                   \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                     \
        QApplication app(argc, argv);                                                                   \
        QApplication::setQuitOnLastWindowClosed(false);                                                 \
        lorvik::installChineseUi(app);                                                                  \
        TestClass test;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                      \
        return QTest::qExec(&test, argc, argv);                                                         \
    }
