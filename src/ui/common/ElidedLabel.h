#pragma once

#include <QLabel>

namespace arvelo {

// A one-line label that shows as much of its text as its width allows, the
// rest cut with an ellipsis and the whole text in its hint.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetFullText(const QString &text);
    const QString &FullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Elide();

    QString full_;
};

} // namespace arvelo
