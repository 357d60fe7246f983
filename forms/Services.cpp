#include "forms/Services.h"

#include "forms/Form.h"
#include "forms/InterfaceLocaleFileModel.h"
#include "forms/WindowManagerHints.h"
#include "platform/user32_messagebox.h"

#include <QDesktopServices>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace forms {

namespace {

Services*& installedServices()
{
    static Services* services = nullptr;
    return services;
}

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// "*.JPG" → "*.[jJ][pP][gG]": the dialog's patterns match without regard to case.
QString caseInsensitivePattern(const QString& pattern)
{
    QString result;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

struct ButtonSet {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonSet> buttonsOf(int style)
{
    switch (style & 0x0F) {
    case vbOKCancel: return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
    case vbYesNoCancel:
        return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
    case vbYesNo: return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
    case vbRetryCancel: return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
    default: return {{QMessageBox::Ok, vbOK}};
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The system's result: one file as its full path; several as folder NUL name NUL name.
FileDialogResult resultOf(const QStringList& files)
{
    FileDialogResult result;
    if (files.isEmpty())
        return result;
    const QString folder = QFileInfo(files.first()).absolutePath();
    result.folder = QDir::toNativeSeparators(folder).toStdString();
    if (files.size() == 1) {
        result.FileName = QDir::toNativeSeparators(files.first()).toStdString();
        return result;
    }
    std::string text = result.folder;
    for (const QString& file : files) {
        text.push_back('\0');
        text += QFileInfo(file).fileName().toStdString();
    }
    result.FileName = text;
    return result;
}

// The folder label of the system's save dialog; Qt's names the folder of an open dialog.
constexpr const char* saveFolderLabel = "保存在(&I):";

// Qt's own dialog, with what a person sees and types made to hold.
class FileDialog : public QFileDialog {
public:
    FileDialog(const QString& title, bool save) : QFileDialog(nullptr, title)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setOption(QFileDialog::HideNameFilterDetails, true);
        setProxyModel(new InterfaceLocaleFileModel(this));
        setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save)
            labelFolder(QString::fromUtf8(saveFolderLabel));
        const auto* files = qobject_cast<const QFileSystemModel*>(proxyModel()->sourceModel());
        // The system's file dialogs are sizable dialogs with a close box and no other button.
        WindowManagerHints::offerOnShow(*this, offerOf({vbSizable, true, true, false, false, true}));
        if (files)
            connect(files, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) { fitColumns(folder); });
    }

    // Several quoted names in the name field are the answer, every one in the order typed. Qt
    // answers with the rows its name completion left selected, which while a list is typed is
    // some of them, in row order; with no row selected it reads the field, and refuses a name
    // that does not exist with its own message.
    void accept() override
    {
        const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* rows = findChild<QListView*>(QStringLiteral("listView"));
        if (name && rows && rows->selectionModel() && name->text().contains(QLatin1Char('"')))
            rows->selectionModel()->clearSelection();
        QFileDialog::accept();
    }

private:
    // With the folder list as its buddy, so that the label's key reaches the list as on the system.
    void labelFolder(const QString& text)
    {
        setLabelText(QFileDialog::LookIn, text);
        auto* label = findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* folders = findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        if (label && folders)
            label->setBuddy(folders);
    }

    // Sizes, types and dates are shown whole: each column as wide as what it holds once the
    // folder shown has been read, and the dialog, while it keeps the size it opened with or was
    // given here, as wide as the columns need beside the name column.
    void fitColumns(const QString& folder)
    {
        auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!view || QDir(folder) != directory())
            return;
        const int columns = view->header()->count();
        for (int column = 1; column < columns; ++column)
            view->resizeColumnToContents(column);
        if (m_givenWidth >= 0 && width() != m_givenWidth)
            return;
        int needed = view->verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < columns; ++column)
            needed += view->header()->sectionSize(column);
        const int missing = needed - view->viewport()->width();
        m_givenWidth = width();
        if (missing <= 0)
            return;
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().width() : width() + missing;
        m_givenWidth = std::min(width() + missing, room);
        resize(m_givenWidth, height());
    }

    int m_givenWidth = -1;
};

bool runFileDialog(const FileDialogRequest& request, FileDialogResult& result, bool save)
{
    FileDialog dialog(qt(request.DialogTitle), save);
    if (save) {
        // The windows ask their own question before replacing and add no extension.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.Flags & cdlOFNOverwritePrompt) == 0);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode((request.Flags & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles
                                                                   : QFileDialog::ExistingFile);
    }
    QStringList filters;
    for (const std::string& entry : qtNameFilters(request.Filter))
        filters << qt(entry);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.FilterIndex - 1;
        if (index >= 0 && index < filters.size())
            dialog.selectNameFilter(filters.at(index));
    }
    if (!request.InitDir.empty())
        dialog.setDirectory(qt(request.InitDir));
    if (!request.FileName.empty())
        dialog.selectFile(qt(request.FileName));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    result = resultOf(dialog.selectedFiles());
    return !result.FileName.empty();
}

} // namespace

// The image library asks its questions (overwrite a file?) through the platform's message box;
// they go to the same seam as the windows' own, so a person sees one kind of box and tests script
// both alike. The platform's button and answer codes are the runtime's own.
const bool libraryQuestionsConnected = [] {
    winstub::setMessageBoxHandler(
        [](winstub::HWND, const std::string& text, const std::string& caption, winstub::UINT type) {
            return Services::current().messageBox(text, int(type), caption);
        });
    return true;
}();

Services& Services::current()
{
    static DesktopServices production;
    Services* services = installedServices();
    return services ? *services : production;
}

Services* Services::set(Services* services)
{
    Services* previous = installedServices();
    installedServices() = services;
    return previous;
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title)
{
    return Services::current().messageBox(prompt, buttons, title.empty() ? applicationTitle : title);
}

std::vector<std::string> qtNameFilters(const std::string& filter)
{
    std::vector<std::string> result;
    const QStringList parts = qt(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseInsensitivePattern(pattern.trimmed());
        result.push_back((parts.at(i) + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) +
                          QLatin1Char(')')).toStdString());
    }
    return result;
}

int DesktopServices::messageBox(const std::string& text, int style, const std::string& title)
{
    QMessageBox box(iconOf(style), qt(title), qt(text));
    WindowManagerHints::offerOnShow(box, offerOf({vbFixedDialog, true, true, false, false, true}));
    const std::vector<ButtonSet> buttons = buttonsOf(style);
    std::vector<QAbstractButton*> made;
    for (const ButtonSet& entry : buttons)
        made.push_back(box.addButton(entry.button));
    const size_t defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex]));
    box.exec();
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].answer;
    // Closing the box by its title bar is its cancel, or its only button.
    for (const ButtonSet& entry : buttons)
        if (entry.answer == vbCancel)
            return vbCancel;
    return buttons.back().answer;
}

bool DesktopServices::openFileDialog(const FileDialogRequest& request, FileDialogResult& result)
{
    return runFileDialog(request, result, false);
}

bool DesktopServices::saveFileDialog(const FileDialogRequest& request, FileDialogResult& result)
{
    return runFileDialog(request, result, true);
}

int DesktopServices::runModal(QDialog& window)
{
    return window.exec();
}

bool DesktopServices::openWebPage(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(qt(url)));
}

bool DesktopServices::shell(const std::string& command, int)
{
    // The only program the windows start is the system's browser command with an address.
    QString line = qt(command).trimmed();
    const QString browser = QStringLiteral("explorer.exe");
    if (!line.startsWith(browser, Qt::CaseInsensitive))
        return false;
    line = line.mid(browser.size()).trimmed();
    return !line.isEmpty() && QDesktopServices::openUrl(QUrl(line));
}

} // namespace forms
