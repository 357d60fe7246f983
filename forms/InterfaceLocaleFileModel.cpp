#include "forms/InterfaceLocaleFileModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace forms {

namespace {

// The columns of the file system model.
constexpr int sizeColumn = 1;
constexpr int typeColumn = 2;
constexpr int dateColumn = 3;

// The system's own type name of a folder in its Chinese interface.
constexpr const char* folderTypeName = "文件夹";

// The system's dialogs give every file's size in whole kilobytes, rounded up, so a column holds
// one unit: "0 KB", "1 KB" for 1 to 1024 bytes, "6,837 KB".
QString kilobytes(const QLocale& locale, qint64 bytes)
{
    const qint64 whole = bytes <= 0 ? 0 : (bytes - 1) / 1024 + 1;
    return locale.toString(whole) + QStringLiteral(" KB");
}

} // namespace

QVariant InterfaceLocaleFileModel::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    switch (index.column()) {
    case sizeColumn:
        return files->isDir(source) ? QString() : kilobytes(locale, files->size(source));
    case typeColumn:
        if (files->isDir(source))
            return QString::fromUtf8(folderTypeName);
        break;
    case dateColumn:
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    default: break;
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace forms
