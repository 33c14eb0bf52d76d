#include "SystemMail.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Folders where sendmail lives on most systems, though not always on a user's PATH.
const QStringList kSendmailFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")};

// Longest subject written as it stands; longer ones are folded as encoded words.
constexpr qsizetype kPlainSubjectLimit = 200;
// UTF-8 bytes per encoded word: 60 base64 characters, so each word stays within 75 characters.
constexpr qsizetype kEncodedWordBytes = 45;

bool isAddressCharacter(QChar c)
{
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
        return false;
    return !QStringLiteral(",;<>()[]\"\\:").contains(c);
}

bool isLineBreakOrControl(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Splits at character boundaries so that every word decodes on its own.
QList<QByteArray> utf8Chunks(const QString &text)
{
    QList<QByteArray> chunks;
    QByteArray current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (current.size() + bytes.size() > kEncodedWordBytes) {
            chunks.append(current);
            current.clear();
        }
        current += bytes;
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

QByteArray normalisedBody(const QString &body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

SystemMail::SystemMail(QString program, std::optional<QStringList> searchPaths)
    : program(std::move(program)), searchPaths(std::move(searchPaths))
{
}

QString SystemMail::programPath() const
{
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    if (searchPaths)
        return QStandardPaths::findExecutable(program, *searchPaths);
    const QString onPath = QStandardPaths::findExecutable(program);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(program, kSendmailFolders) : onPath;
}

Result<QString> SystemMail::checkedAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    // The text itself stays out of the reason: it may hold line breaks.
    const Failure refused{QStringLiteral("The e-mail address is not one plain address.")};
    if (trimmed.isEmpty() || trimmed.size() > 254 || trimmed.startsWith(QLatin1Char('-')))
        return refused;
    for (const QChar c : trimmed) {
        if (!isAddressCharacter(c))
            return refused;
    }
    const qsizetype at = trimmed.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != trimmed.lastIndexOf(QLatin1Char('@')) || at == trimmed.size() - 1)
        return refused;
    return trimmed;
}

QByteArray SystemMail::encodedSubject(const QString &subject)
{
    QString clean;
    clean.reserve(subject.size());
    for (const QChar c : subject) {
        if (!isLineBreakOrControl(c))
            clean += c;
    }
    if (isPlainAscii(clean) && clean.size() <= kPlainSubjectLimit)
        return clean.toLatin1();
    QList<QByteArray> words;
    for (const QByteArray &chunk : utf8Chunks(clean))
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    // Folded: each word on a line of its own, continued by a leading space.
    return words.join("\n ");
}

QByteArray SystemMail::message(const QString &address, const QString &subject, const QString &body)
{
    QByteArray out;
    out += "To: " + address.toUtf8() + '\n';
    out += "Subject: " + encodedSubject(subject) + '\n';
    out += "MIME-Version: 1.0\n";
    out += "Content-Type: text/plain; charset=UTF-8\n";
    out += "Content-Transfer-Encoding: 8bit\n";
    out += '\n';
    out += normalisedBody(body);
    return out;
}

Result<void> SystemMail::send(const QString &address, const QString &subject, const QString &body) const
{
    const Result<QString> to = checkedAddress(address);
    if (!to)
        return Failure{to.error()};
    const QString path = programPath();
    if (path.isEmpty())
        return Failure{QStringLiteral("The mail program \"%1\" was not found.").arg(program)};

    QProcess process;
    // -oi: a line holding a lone "." does not end the message; "--": the address is no option.
    process.start(path, {QStringLiteral("-oi"), QStringLiteral("--"), *to});
    if (!process.waitForStarted(timeoutMs))
        return Failure{QStringLiteral("The mail program %1 could not be started: %2").arg(path, process.errorString())};
    process.write(message(*to, subject, body));
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return Failure{QStringLiteral("The mail program %1 did not finish in time.").arg(path)};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return Failure{QStringLiteral("The mail program %1 failed (exit code %2)%3")
                           .arg(path)
                           .arg(process.exitCode())
                           .arg(why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why)};
    }
    return {};
}
