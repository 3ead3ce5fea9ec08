#pragma once

#include <QString>

namespace forms {

// What the program tells about itself. Title, Path and EXEName start from the
// application object; the program sets the rest from its version texts.
class AppObject {
public:
    QString Title() const;
    void setTitle(const QString &title) { m_title = title; }
    QString ProductName() const { return m_productName; }
    void setProductName(const QString &name) { m_productName = name; }
    QString CompanyName() const { return m_companyName; }
    void setCompanyName(const QString &name) { m_companyName = name; }
    QString FileDescription() const { return m_fileDescription; }
    void setFileDescription(const QString &text) { m_fileDescription = text; }
    QString Comments() const { return m_comments; }
    void setComments(const QString &text) { m_comments = text; }
    QString LegalCopyright() const { return m_legalCopyright; }
    void setLegalCopyright(const QString &text) { m_legalCopyright = text; }
    QString LegalTrademarks() const { return m_legalTrademarks; }
    void setLegalTrademarks(const QString &text) { m_legalTrademarks = text; }
    // From the application version "major.minor.revision" unless set.
    int Major() const;
    int Minor() const;
    int Revision() const;
    void setVersion(int major, int minor, int revision);
    QString HelpFile() const { return m_helpFile; }
    void setHelpFile(const QString &file) { m_helpFile = file; }
    // The program's folder, without a trailing separator.
    QString Path() const;
    // The program's file name without its folder (and without a suffix).
    QString EXEName() const;
    bool PrevInstance() const { return false; }

private:
    int versionPart(int index) const;

    QString m_title;
    QString m_productName;
    QString m_companyName;
    QString m_fileDescription;
    QString m_comments;
    QString m_legalCopyright;
    QString m_legalTrademarks;
    QString m_helpFile;
    int m_version[3] = {-1, -1, -1};
};

AppObject &App();

} // namespace forms
