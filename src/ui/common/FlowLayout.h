#pragma once

#include <QLayout>
#include <QList>

namespace arvelo {

// Lays its widgets out in a row that wraps onto further rows where the width
// runs out, as words of a line do: a narrow window keeps every control whole.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget *parent, int horizontalSpacing = 6, int verticalSpacing = 2);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The widest control; every control on one row.
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items within rect (when place is set); answers the height used.
    int Arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items_;
    int horizontalSpacing_, verticalSpacing_;
};

} // namespace arvelo
