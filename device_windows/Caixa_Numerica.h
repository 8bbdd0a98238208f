// SPDX-License-Identifier: GPL-3.0-or-later
// Number fields of the program's forms. They take a decimal point and a
// decimal comma alike (a Portuguese-speaking user types "85,5"), and a typed
// value outside the field's range stays as typed instead of losing a digit
// ("250" in a 1 to 200 box must not become 25): committing it is refused with
// valorRecusado, and whoever owns the field decides what it shows instead.
// GUI thread only.
#pragma once

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QValidator>

// A number typed with either decimal separator, no group separators.
// ok is false for anything else (an empty text included).
double Le_Numero(const QString &texto, bool *ok);

// What a field may show while the user types `texto`: Acceptable for a number
// in [minimo, maximo] with at most `decimais` decimals, Intermediate for one
// on its way (empty, a sign, out of range), Invalid for anything else.
QValidator::State Valida_Numero(const QString &texto, int decimais, double minimo, double maximo);

// Why `texto` cannot be taken as a value in [minimo, maximo], or an empty text.
QString Motivo_Recusa(const QString &texto, int decimais, double minimo, double maximo);

// What both boxes share: the validation, the refusal and its moment.
template <class Base>
class Caixa_Numero : public Base {
public:
    using Base::Base;

    QValidator::State validate(QString &input, int &) const override
    {
        return Valida_Numero(input, casas(), this->minimum(), this->maximum());
    }
    // The typed text is kept as it is; the commit decides.
    void fixup(QString &) const override {}

    // Why the text in the field cannot be committed; empty when it can.
    QString Recusa() const { return Motivo_Recusa(this->text(), casas(), this->minimum(), this->maximum()); }

protected:
    virtual int casas() const = 0;
    virtual void recusado(const QString &motivo) = 0;

    // A refused commit leaves the text as typed and emits no editingFinished:
    // the box's value is still the last one accepted while typing, which is
    // not what the user asked for.
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const QString motivo = enter ? Recusa() : QString();
        if (motivo.isEmpty()) {
            Base::keyPressEvent(event);
            return;
        }
        event->accept();
        recusado(motivo);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        const QString motivo = Recusa();
        if (motivo.isEmpty()) {
            Base::focusOutEvent(event);
            return;
        }
        this->lineEdit()->event(event);
        QWidget::focusOutEvent(event);
        recusado(motivo);
    }
};

class Caixa_Decimal : public Caixa_Numero<QDoubleSpinBox> {
    Q_OBJECT
public:
    explicit Caixa_Decimal(QWidget *parent = nullptr) : Caixa_Numero(parent) {}
    double valueFromText(const QString &text) const override;

signals:
    // Enter or leaving the field with a text that is not a value in range;
    // the owner puts back what the field should show.
    void valorRecusado(const QString &motivo);

protected:
    int casas() const override { return decimals(); }
    void recusado(const QString &motivo) override { emit valorRecusado(motivo); }
};

class Caixa_Inteira : public Caixa_Numero<QSpinBox> {
    Q_OBJECT
public:
    explicit Caixa_Inteira(QWidget *parent = nullptr) : Caixa_Numero(parent) {}
    int valueFromText(const QString &text) const override;

signals:
    void valorRecusado(const QString &motivo);

protected:
    int casas() const override { return 0; }
    void recusado(const QString &motivo) override { emit valorRecusado(motivo); }
};
