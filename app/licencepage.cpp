/*
 * Builds a scrollable page of licence texts read from compiled-in Qt resources. licenceEntries
 * pairs each package name with the text that readResource loads, and the LicencePage constructor
 * turns that list into labels once; nothing is refreshed afterwards. The resources have to be
 * registered before the first file is opened, which readResource sees to itself. The page does not
 * close itself: a click on the back button is only passed on as the back signal.
 */
#include "app/licencepage.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/theme.h"

// The licence texts are a resource of this static library, which registers them only when asked.
static void initLicenceResources() {
    // The macro declares a function at the place where it expands, so it has to stay outside any
    // namespace; inside quillara the declared name would not match the registered one and linking
    // would fail.
    Q_INIT_RESOURCE(licences);
}

namespace quillara {

namespace {

QString readResource(const QString& name) {
    // A function-local static is initialised once, so the registration runs on the first call,
    // before any path is opened, and is skipped on later calls.
    static const bool registered = (initLicenceResources(), true);
    (void)registered;
    QFile f(QStringLiteral(":/licenses/") + name);
    // A resource that cannot be opened gives an empty text; its entry still appears on the page,
    // with a title and nothing under it.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace

std::vector<LicenceEntry> licenceEntries() {
    return {
        {QStringLiteral("PLaMo 3 Translate (Preferred Networks)"),
         readResource(QStringLiteral("plamo_community_license.txt"))},
        {QStringLiteral("Qt"), readResource(QStringLiteral("qt.txt"))},
        {QStringLiteral("llama.cpp and ggml"), readResource(QStringLiteral("llama_cpp.txt"))},
        {QStringLiteral("PCRE2"), readResource(QStringLiteral("pcre2.txt"))},
    };
}

LicencePage::LicencePage(const QString& applicationName, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("licencePage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 10);
    auto* back = new QPushButton(QStringLiteral("‹ Back"), this);
    back->setObjectName(QStringLiteral("back"));
    theme::mark(back, "text");
    connect(back, &QPushButton::clicked, this, &LicencePage::back);
    bar->addWidget(back);
    auto* heading = new QLabel(QStringLiteral("Licenses"), this);
    theme::mark(heading, "heading");
    bar->addWidget(heading, 1, Qt::AlignCenter);
    // Balances the width of the back button on the left, so the heading is centred in the whole
    // bar and not just in the space beside the button.
    bar->addSpacing(back->sizeHint().width());
    col->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* body = new QWidget;
    body->setAutoFillBackground(true);
    body->setPalette(pal);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(24, 12, 24, 24);
    list->setSpacing(8);
    auto* name = new QLabel(applicationName, body);
    name->setFont(theme::font(theme::kDialogTitle, 800));
    name->setAlignment(Qt::AlignHCenter);
    list->addWidget(name);
    auto* version = new QLabel(QCoreApplication::applicationVersion(), body);
    version->setAlignment(Qt::AlignHCenter);
    theme::mark(version, "secondary");
    list->addWidget(version);
    for (const LicenceEntry& e : licenceEntries()) {
        list->addSpacing(16);
        auto* title = new QLabel(e.package, body);
        theme::mark(title, "heading");
        list->addWidget(title);
        auto* text = new QLabel(e.text, body);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        text->setFont(theme::font(theme::kSmall));
        theme::mark(text, "secondary");
        list->addWidget(text);
    }
    // The body is stretched to fill the viewport, so this takes up spare height and keeps the
    // labels at the top.
    list->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
}

}  // namespace quillara
