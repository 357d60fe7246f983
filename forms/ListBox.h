#pragma once
// A list box: rows added in order, ListIndex (-1 none), and Click on every row click (the chosen
// row too), on a keyboard move to another row and when code sets another ListIndex.

#include "forms/Control.h"
#include "forms/StdFont.h"
#include "platform/wintypes.h"

#include <QListWidget>

namespace forms {

class ListBox : public QListWidget, public Control {
public:
    explicit ListBox(QWidget* parent = nullptr);

    void AddItem(const std::string& item);
    void Clear();
    int ListCount() const { return count(); }
    std::string List(int index) const;
    int ListIndex() const { return currentRow(); }
    void ListIndex(int NewValue);
    void BackColor(winstub::COLORREF color);
    void ForeColor(winstub::COLORREF color);
    void Font(const StdFont& font) { setFont(toQFont(font)); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void raiseClick();
    bool m_pressOnRow = false;
};

} // namespace forms
