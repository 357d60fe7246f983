#pragma once
// The file dialog's view of the file system in the interface's locale (the default QLocale): the
// file system model writes sizes and dates in the desktop's locale, and the folder's type name
// in English, which Qt's Chinese translations leave untranslated.

#include <QIdentityProxyModel>

namespace forms {

class InterfaceLocaleFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace forms
