#pragma once

#include <QValidator>

namespace quorvic {

// Keeps a line edit's text within a number of message bytes (windows-949):
// a key or paste that would make it longer is refused.
class ByteLengthValidator : public QValidator
{
    Q_OBJECT
public:
    ByteLengthValidator(int maxBytes, QObject *parent = nullptr);

    int maxBytes() const { return m_maxBytes; }
    State validate(QString &input, int &pos) const override;

private:
    int m_maxBytes;
};

} // namespace quorvic
