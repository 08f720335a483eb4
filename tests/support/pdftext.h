#pragma once
// Reads a PDF back as text with the host's pdftotext (poppler-utils). Under Wine the Windows
// tests reach it through the host's file system: the program and the PDF are named by their
// host paths, and the text comes back through a file, since a host program started from Wine
// shares no pipe with it and its process handle ends before it does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace horavia::test {

#ifdef _WIN32
// The host's name of a Windows path under Wine; empty on Windows itself.
inline QString hostPath(const QString& path)
{
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return {};
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    char* name = unixName(wide.c_str());
    const QString result = name ? QString::fromUtf8(name) : QString();
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}
#endif

// The pdftotext to run, or empty when there is none.
inline QString pdftotextProgram()
{
#ifdef _WIN32
    if (QFileInfo::exists(QStringLiteral("Z:/usr/bin/pdftotext")) && !hostPath(QDir::tempPath()).isEmpty())
        return QStringLiteral("Z:/usr/bin/pdftotext");
#endif
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// pdftotext with `options` over `pdf`; empty when it fails.
inline QString pdfText(const QString& pdf, const QStringList& options)
{
#ifdef _WIN32
    const QString program = pdftotextProgram();
    const QFileInfo info(pdf);
    const QString hostFolder = hostPath(info.absolutePath());
    if (program.startsWith(QStringLiteral("Z:")) && !hostFolder.isEmpty()) {
        const QString out = info.absoluteFilePath() + QStringLiteral(".txt");
        const QString done = info.absoluteFilePath() + QStringLiteral(".done");
        QFile::remove(out);
        QFile::remove(done);
        // The host shell runs pdftotext, then marks it finished.
        const QString hostPdf = hostFolder + QLatin1Char('/') + info.fileName();
        const QString script = QStringLiteral("/usr/bin/pdftotext \"$@\" '%1' '%1.txt' && : > '%1.done'").arg(hostPdf);
        QProcess p;
        p.start(QStringLiteral("Z:/bin/sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("pdftotext")} + options);
        p.waitForFinished(30000);
        for (int i = 0; i < 600 && !QFileInfo::exists(done); ++i)
            QThread::msleep(50);
        QFile file(out);
        if (!QFileInfo::exists(done) || !file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
#endif
    QProcess p;
    p.start(pdftotextProgram(), QStringList(options) << pdf << QStringLiteral("-"));
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace horavia::test
