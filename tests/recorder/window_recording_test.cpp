/* Recording a graphics window under a window manager: Ctrl+Alt+E twice (xdotool) records the
 * window, the File menu's item says which comes next, and the "Save Movie" panel puts the movie
 * where the user types; cancelling keeps the temporary movie, saving over a file replaces it, a
 * move that fails shows why, and a composition stop while recording (the window resized meanwhile)
 * stops the movie and asks where to save it. */
#include "../window/window_fixture.h"
#include "movie_probe.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace windowtest;

static testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new XvfbWithWindowManagerEnvironment);

namespace {

ZelWindowOpenGl recorded = nullptr;
/* The composition asks for a frame on every refresh while recording, so the movie has many. */
void redrawEveryFrame(ZelReal)
{
	ZelWindowOpenGl_redraw(recorded);
}

std::vector<std::string> filesIn(const std::string &folder)
{
	std::vector<std::string> names;
	if (DIR *dir = opendir(folder.c_str()))
	{
		while (dirent *entry = readdir(dir))
			if (entry->d_name[0] != '.')
				names.push_back(folder + "/" + entry->d_name);
		closedir(dir);
	}
	return names;
}

/* What the save panel showed, read while it was up. */
struct Panel
{
	QString title, nameLabel, acceptLabel, name;
	QStringList filters;
};

class WindowRecordingTest : public WindowTest
{
protected:
	void SetUp() override
	{
		// The temporary movie goes to a folder of the test's own.
		static const std::string parent = testing::TempDir();  // before TMPDIR names ours
		std::string folder = parent + "recording_XXXXXX";
		ASSERT_TRUE(mkdtemp(folder.data()));
		temporaryFolder = folder;
		setenv("TMPDIR", folder.c_str(), 1);
		WindowTest::SetUp();
		recorded = window;
		runInBackground([&] { ZelWindowOpenGl_enableTriggers(window, nullptr, redrawEveryFrame); });
	}
	void TearDown() override
	{
		WindowTest::TearDown();
		for (const std::string &file : filesIn(temporaryFolder))
			unlink(file.c_str());
		rmdir(temporaryFolder.c_str());
	}

	QString recordItemTitle() const
	{
		for (QMenu *menu : ZelApp_getMenu()->menus())
			if (menu->title() == "File" && !menu->actions().isEmpty())
				return menu->actions().first()->text();
		return QString();
	}
	void startRecording()
	{
		ASSERT_TRUE(pumpUntil([&] { return recordItemTitle() == "Start Recording"; }));
		run("xdotool key ctrl+alt+e");
		ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->isRecording(); }));
		EXPECT_EQ(recordItemTitle(), "Stop Recording…");
		const int drawn = painter.draws;
		ASSERT_TRUE(pumpUntil([&] { return painter.draws >= drawn + 10; }));
	}
	/* Shell commands that answer the panel once it has the keyboard: keys typed before go to the
	 * window behind it. The panel's window is then in $panel. */
	static std::string answerPanel(const std::string &keys)
	{
		return std::string(activeSaveMovie) + " until panel=$(activeSaveMovie); do sleep 0.05; done && " + keys;
	}
	// The active window when it is titled "Save Movie": the panel, or the panel's own question.
	static constexpr const char *activeSaveMovie =
		"activeSaveMovie() { w=$(xdotool getactivewindow 2>/dev/null) && [ \"$(xdotool getwindowname $w)\" = 'Save Movie' ] && echo $w; };";
	/* Types the path and presses Return until the panel lets the keyboard go: a Return that reaches
	 * the list of completions of what was typed only closes the list. Answers the panel's question
	 * whether to replace a file with yes, and sets $asked then. */
	static std::string saveTo(const std::string &path)
	{
		return answerPanel("xdotool key ctrl+a type --delay 10 '" + path +
						   "' && asked= && while w=$(activeSaveMovie); do"
						   " if [ \"$w\" = \"$panel\" ]; then xdotool key Return; else asked=1; xdotool key alt+y; fi;"
						   " sleep 0.5; done");
	}
	/* Reads the panel while the main thread runs its modal loop. */
	void watchForPanel()
	{
		panel = Panel();
		watcher = std::make_unique<QTimer>();
		QObject::connect(watcher.get(), &QTimer::timeout, [this] {
			auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
			if (!dialog || !panel.title.isEmpty())
				return;
			panel.title = dialog->windowTitle();
			panel.nameLabel = dialog->labelText(QFileDialog::FileName);
			panel.acceptLabel = dialog->labelText(QFileDialog::Accept);
			panel.filters = dialog->nameFilters();
			if (auto *field = dialog->findChild<QLineEdit *>())
				panel.name = field->text();
		});
		watcher->start(10);
	}
	void expectMovie(const std::string &path)
	{
		const movieprobe::Movie movie = movieprobe::probe(path);
		ASSERT_TRUE(movie.isReadable) << path;
		EXPECT_EQ(movie.brand, "qt");
		EXPECT_EQ(movie.codec, "h264");
		EXPECT_EQ(movie.width, 1024);  // the content's size when recording started
		EXPECT_EQ(movie.height, 768);
		ASSERT_GE(movie.times.size(), 2u);
		EXPECT_EQ(movie.times.front(), 0);
		for (size_t i = 1; i < movie.times.size(); ++i)
			EXPECT_GE(movie.times[i], movie.times[i - 1] + 1) << i;
	}

	std::string temporaryFolder;
	Panel panel;
	std::unique_ptr<QTimer> watcher;
};

TEST_F(WindowRecordingTest, KeysRecordAndThePanelSavesTheMovieWhereTyped)
{
	startRecording();
	EXPECT_EQ(filesIn(temporaryFolder).size(), 1u);
	watchForPanel();
	const std::string movie = temporaryFolder + "/typed.mov";
	run("xdotool key ctrl+alt+e && " + saveTo(movie));
	EXPECT_FALSE(graphicsWindow()->isRecording());
	// The menu is the window's again once it is the main window again.
	EXPECT_TRUE(pumpUntil([&] { return recordItemTitle() == "Start Recording"; }));

	EXPECT_EQ(panel.title, "Save Movie");
	EXPECT_EQ(panel.nameLabel, "Save Movie To:");
	EXPECT_EQ(panel.acceptLabel, "Save");
	EXPECT_TRUE(panel.filters.join(" ").contains("*.mov")) << panel.filters.join(" ").toStdString();
	char *name = ZelApp_getName();
	EXPECT_EQ(panel.name.toStdString(), name);
	free(name);

	EXPECT_EQ(filesIn(temporaryFolder), std::vector<std::string>{movie});  // moved, not copied
	expectMovie(movie);
}

TEST_F(WindowRecordingTest, CancellingKeepsTheTemporaryMovieAndSavingOverAFileReplacesIt)
{
	startRecording();
	// Stopping leaves full screen first.
	run("xdotool key ctrl+f");
	ASSERT_TRUE(pumpUntil([&] { return graphicsWindow()->isFullScreen() && !graphicsWindow()->isTransitioningFullScreen(); }));
	run("xdotool key ctrl+alt+e && " + answerPanel("xdotool key Escape"));
	EXPECT_TRUE(pumpUntil([&] { return !graphicsWindow()->isFullScreen() && !graphicsWindow()->isTransitioningFullScreen(); }));
	const std::vector<std::string> kept = filesIn(temporaryFolder);
	ASSERT_EQ(kept.size(), 1u);
	struct stat info = {};
	ASSERT_EQ(stat(kept[0].c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);  // the user's only
	expectMovie(kept[0]);

	const std::string existing = temporaryFolder + "/existing.mov";
	std::ofstream(existing) << "old";
	startRecording();
	// The panel asks before replacing; Alt+Y answers yes.
	run("xdotool key ctrl+alt+e && " + saveTo(existing) + " && [ -n \"$asked\" ]");
	expectMovie(existing);
	EXPECT_EQ(filesIn(temporaryFolder).size(), 2u);  // the kept one and the saved one
}

TEST_F(WindowRecordingTest, AMoveThatFailsShowsWhyAndKeepsTheMovie)
{
	startRecording();
	QString alert;
	std::atomic<bool> isAlertActive{false};
	QTimer reader;
	QObject::connect(&reader, &QTimer::timeout, [&] {
		auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
		if (box && box->isActiveWindow())
		{
			alert = box->text();
			isAlertActive = true;
		}
	});
	reader.start(10);
	// Another file system where nothing can be written: the copy has nowhere to go.
	runInBackground([&] {
		EXPECT_EQ(system(("xdotool key ctrl+alt+e && " + saveTo("/sys/refused.mov")).c_str()), 0);
		while (!isAlertActive)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_EQ(system("xdotool key Return"), 0);
	});
	EXPECT_TRUE(alert.startsWith("/sys/refused.mov: ")) << alert.toStdString();
	const std::vector<std::string> kept = filesIn(temporaryFolder);
	ASSERT_EQ(kept.size(), 1u);
	expectMovie(kept[0]);
}

TEST_F(WindowRecordingTest, ACompositionStopWhileRecordingStopsTheMovieAndAsksWhereToSaveIt)
{
	startRecording();
	// Half as high: the movie keeps its size, the frame fitted between bars above and below.
	setProperties(R"([{"width": 1024, "height": 384}])");
	ASSERT_TRUE(pumpUntil([&] { return painter.height == 384u; }));
	const int drawn = painter.draws;
	ASSERT_TRUE(pumpUntil([&] { return painter.draws >= drawn + 10; }));
	const std::string movie = temporaryFolder + "/stopped.mov";
	runInBackground([&] {
		std::thread stop([] { ZelApp_fini(); });  // as the runtime's fini callbacks do
		EXPECT_EQ(system(saveTo(movie).c_str()), 0);
		stop.join();
	});
	EXPECT_FALSE(graphicsWindow()->isRecording());
	expectMovie(movie);
	const size_t count = movieprobe::probe(movie).times.size();
	const auto last = movieprobe::decodeFrames(movie, 1024, 768, count - 1);
	ASSERT_EQ(last.size(), 1u);
	struct Probe
	{
		int x, y;
		uint32_t colour;
	};
	for (const Probe &p : {Probe{128, 384, 0xff0000}, Probe{896, 384, 0x00ff00}, Probe{128, 100, 0}, Probe{896, 668, 0}})
		EXPECT_TRUE(movieprobe::near(movieprobe::pixel(last[0], 1024, p.x, p.y), p.colour))
			<< p.x << "," << p.y << ": " << std::hex << movieprobe::pixel(last[0], 1024, p.x, p.y);
}

}  // namespace
