/* The graphics window's recording commands: the File menu's item, the temporary movie file, and the
 * "Save Movie" panel that moves the finished movie where the user wants it. */
#include "library/shell/graphics_window.h"
#include "library/shell/move_file.h"

#include "runtime/log.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUuid>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

/* A new empty file of the user's only, under a fresh unique name in the temporary folder; empty
 * when none can be made. */
QString makeTemporaryMovieFile()
{
	const QString path = QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
	const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (fd < 0)
	{
		ZEL_LOG("Error: Couldn't make the movie file %s: %s", QFile::encodeName(path).constData(), strerror(errno));
		return QString();
	}
	close(fd);
	return path;
}

QString applicationName()
{
	char *name = ZelApp_getName();
	QString text = QString::fromUtf8(name);
	free(name);
	return text;
}

}  // namespace

void ZelGraphicsWindow::updateUI()
{
	if (recordMenuItem_)
		recordMenuItem_->setText(isRecording() ? "Stop Recording…" : "Start Recording");
}

void ZelGraphicsWindow::toggleRecording()
{
	if (isRecording())
	{
		stopRecording();
		return;
	}
	temporaryMovieFile_ = makeTemporaryMovieFile();
	if (!temporaryMovieFile_.isEmpty())
	{
		// The content's size in backing pixels now is the movie's.
		const double scale = view_->devicePixelRatio();
		const QSize content = container_->size();
		recorder_ = ZelWindowRecorder::make(int(content.width() * scale), int(content.height() * scale),
											QFile::encodeName(temporaryMovieFile_).toStdString());
		if (recorder_)
			view_->setRecorder(recorder_.get());
		else
		{
			QFile::remove(temporaryMovieFile_);
			temporaryMovieFile_.clear();
		}
	}
	updateUI();
}

void ZelGraphicsWindow::stopRecording()
{
	if (!isRecording())
		return;
	view_->setRecorder(nullptr);
	recorder_->finish();
	recorder_.reset();
	updateUI();
	setFullScreen(false, nullptr);
	promptToSaveMovie();
}

/* Modal. Cancelled, the movie stays in the temporary file. A file already at the chosen place is
 * replaced; when even that fails the user may choose another place. */
void ZelGraphicsWindow::promptToSaveMovie()
{
	for (;;)
	{
		QFileDialog panel(this, "Save Movie");
		panel.setOption(QFileDialog::DontUseNativeDialog);
		panel.setAcceptMode(QFileDialog::AcceptSave);
		panel.setLabelText(QFileDialog::FileName, "Save Movie To:");
		panel.setLabelText(QFileDialog::Accept, "Save");
		panel.setNameFilter("mov (*.mov)");
		panel.setDefaultSuffix("mov");
		panel.selectFile(applicationName());
		if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
			break;
		const QString destination = panel.selectedFiles().first();
		const bool existed = QFileInfo::exists(destination);
		std::string error;
		if (ZelShell::moveFile(QFile::encodeName(temporaryMovieFile_).toStdString(), QFile::encodeName(destination).toStdString(), error))
			break;
		QMessageBox alert(QMessageBox::Warning, applicationName(), QString::fromLocal8Bit(error.c_str()), QMessageBox::Ok, this);
		alert.exec();
		if (!existed)
			break;
	}
	temporaryMovieFile_.clear();
}
