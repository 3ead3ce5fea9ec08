#pragma once

#include <QProgressBar>

namespace forms {

// A progress bar with the members of the common control: Min, Max and Value
// as numbers with fractions; a Value outside Min..Max raises 380.
class ProgressBar : public QProgressBar {
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    double Min() const { return m_min; }
    void setMin(double min);
    double Max() const { return m_max; }
    void setMax(double max);
    double Value() const { return m_value; }
    void setValue(double value);

private:
    void apply();

    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
};

} // namespace forms
