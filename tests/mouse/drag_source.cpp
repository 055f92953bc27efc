/* A program of the tests' own that drags something into other programs over XDND, as a file
 * manager would: `drag_source files PATH...` drags the files' URLs, `drag_source text TEXT` plain
 * text. It prints "dragging" once the drag has the pointer (xdotool then moves it and releases the
 * button) and, when the button is released, "action N" with the drop action the target last agreed
 * to (0: refused); it serves the drop's data for a while longer. */
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
	QApplication application(argc, argv);
	const QStringList arguments = application.arguments();
	if (arguments.size() < 3)
		return 2;
	QWidget source;
	source.setGeometry(1200, 720, 60, 60);
	source.show();
	QTimer::singleShot(300, &source, [&] {
		auto *data = new QMimeData;
		if (arguments[1] == "files")
		{
			QList<QUrl> urls;
			for (const QString &path : arguments.mid(2))
				urls.append(QUrl::fromLocalFile(path));
			data->setUrls(urls);
		}
		else
			data->setText(arguments[2]);
		auto *drag = new QDrag(&source);  // serves the data after the drop, too
		drag->setMimeData(data);
		// Runs inside the drag's own loop, once it has grabbed the pointer.
		QTimer::singleShot(100, [] {
			printf("dragging\n");
			fflush(stdout);
		});
		const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
		printf("action %d\n", int(action));
		fflush(stdout);
		// The target asks for the data only once it has the drop.
		QTimer::singleShot(1500, &application, &QApplication::quit);
	});
	return application.exec();
}
