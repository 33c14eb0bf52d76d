#pragma once

#include <QColor>
#include <QLabel>
#include <QRectF>

// A text field with a thin progress line along its bottom: a site's crawl or list-file progress and
// Smart Match's progress.
class HS_ProgBarTextFieldCell : public QLabel {
    Q_OBJECT

public:
    explicit HS_ProgBarTextFieldCell(QWidget *parent = nullptr);

    // Stores the proportion (0.0 to 1.0) and redraws, even when it has not changed.
    void setProportion(float proportion);
    float getProportion() const { return m_proportion; }

    // The line drawn for a field of the given size: one point high, growing from the left.
    static QRectF lineRect(const QSizeF &frameSize, float proportion);
    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_proportion = 0.0f;
};
