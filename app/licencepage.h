// The licence page: the program's name and version and, one after another, the licences of what
// the program ships (Qt, llama.cpp with ggml, PCRE2) and of the model it downloads. Its frame
// (back button, headings) is in US English whatever the UI language.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace quillara {

struct LicenceEntry {
    QString package;
    QString text;
};

// The entries the page lists, in order.
std::vector<LicenceEntry> licenceEntries();

class LicencePage : public QWidget {
    Q_OBJECT

public:
    LicencePage(const QString& applicationName, QWidget* parent = nullptr);

signals:
    void back();
};

}  // namespace quillara
