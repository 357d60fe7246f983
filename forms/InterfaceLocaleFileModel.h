#pragma once
// The file dialog's view of the file system in the interface's locale (the default QLocale): the
// file system model writes dates in the desktop's locale, sizes in a unit of its choice per file,
// and the folder's type name in English, which Qt's Chinese translations leave untranslated.

#include <QIdentityProxyModel>

namespace forms {

class InterfaceLocaleFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace forms
