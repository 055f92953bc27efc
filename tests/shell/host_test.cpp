/* A host that made its own application first keeps it as it is: the shell installs nothing and
 * registers no fini callback. */
#include "shell_test.h"

#include <gtest/gtest.h>

#include <QApplication>

TEST(ShellHost, AHostsApplicationIsLeftAlone)
{
	static int argc = 1;
	static char name[] = "host";
	static char *argv[] = {name, nullptr};
	setenv("QT_QPA_PLATFORM", "xcb", 1);
	QApplication host(argc, argv);
	ZelApp_init();
	EXPECT_TRUE(ZelApp_hasApplication());
	EXPECT_EQ(ZelApp_getMenu(), nullptr);
	EXPECT_TRUE(finiCallbacks.empty());
	EXPECT_EQ(QCoreApplication::instance(), &host);
}
