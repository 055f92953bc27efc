/* The About panel: the application's name and the licence texts shipped beside the program. The
 * texts are shown as they stand (escaped), so an address such as <https://...> stays visible. */
#include "library/shell/shell.h"

#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

namespace {

/* "GPL.txt" gives "GPL"; a name without such an extension (a Debian package's) stays whole. */
QString heading(const QString &fileName)
{
	int length = fileName.size();
	return length > 4 && fileName[length - 4] == '.' ? fileName.left(length - 4) : fileName;
}

}  // namespace

QString ZelShell::licenseCredits(const std::string &folder)
{
	QString credits = "<p>This composition may include software licensed under the following terms:</p>";
	bool hasLicense = false;
	if (DIR *directory = folder.empty() ? nullptr : opendir(folder.c_str()))
	{
		while (dirent *entry = readdir(directory))
		{
			if (entry->d_name[0] == '.')
				continue;
			QFile file(QString::fromStdString(folder) + "/" + QString::fromUtf8(entry->d_name));
			if (!file.open(QIODevice::ReadOnly))
				continue;  // an unreadable entry (a folder, say) contributes nothing
			const QString text = QString::fromUtf8(file.readAll());
			credits += "<h2>" + heading(QString::fromUtf8(entry->d_name)).toHtmlEscaped() + "</h2><pre>"
					   + text.toHtmlEscaped() + "</pre><br>";
			hasLicense = true;
		}
		closedir(directory);
	}
	if (!hasLicense)
		credits += "<p>(No license information found.)</p>";
	return credits;
}

void ZelShell::showAboutPanel(const std::string &folder)
{
	static QPointer<QDialog> panel;
	if (!panel)
	{
		const QString name = QCoreApplication::applicationName();
		panel = new QDialog;
		panel->setObjectName("ZelAboutPanel");
		panel->setAttribute(Qt::WA_DeleteOnClose);
		panel->setWindowTitle("About " + name);
		auto *layout = new QVBoxLayout(panel);
		auto *title = new QLabel("<b>" + name.toHtmlEscaped() + "</b>");
		title->setObjectName("name");
		title->setAlignment(Qt::AlignCenter);
		layout->addWidget(title);
		auto *credits = new QTextBrowser;
		credits->setObjectName("credits");
		credits->setHtml(licenseCredits(folder));
		layout->addWidget(credits);
		auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
		QObject::connect(buttons, &QDialogButtonBox::accepted, panel.data(), &QDialog::accept);
		layout->addWidget(buttons);
		panel->resize(560, 480);
	}
	panel->show();
	panel->raise();
	panel->activateWindow();
}
