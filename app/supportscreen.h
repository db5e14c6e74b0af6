// Support: the home screen's entry (`SupportTile`) and the form that writes to the makers
// (`SupportScreen`): subject, message and an optional reply address, sent as JSON through the
// `ServiceApi`. Both keep their own texts in ko / ja / en (chosen like every other text).
#pragma once

#include "app/uitexts.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace quillara {

class BusySpinner;
class Paragraph;
class ServiceApi;

enum class SupportText {
    title,  // entry on the home screen and title of the screen
    intro,
    subject,
    message,
    email,
    required,
    badEmail,
    send,
    note,
    sent,
    tryAgain,    // the service answered 429
    sendFailed,  // any other failure
};

// The support texts in the UI language `lang` ("ko", "ja", anything else English).
QString supportText(const QString& lang, SupportText which);

// The e-mail rule: empty (after trimming) or one address of the accepted form.
bool validSupportEmail(const QString& value);

// The entry: a mail icon, "Contact us" and a chevron; a click opens the support screen.
class SupportTile : public QAbstractButton {
public:
    explicit SupportTile(QWidget* parent = nullptr, const QString& uiLang = QStringLiteral("en"));
    void rebuild(const T& t);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// One labelled form field: label, editor, counter and the error line under it.
class SupportField;

class SupportScreen : public QWidget {
    Q_OBJECT

public:
    // `api` must outlive the screen. The screen is made fresh each time it opens.
    SupportScreen(ServiceApi& api, QString uiLang, QWidget* parent = nullptr);
    ~SupportScreen() override;

    // Validates, then sends. Runs when Send is pressed.
    void send();

    bool sending() const { return m_sending; }
    // The text of the message bar shown last (empty when none is showing).
    QString messageText() const;
    QString subjectError() const;
    QString messageError() const;
    QString emailError() const;

    QLineEdit* subjectField() const;
    QPlainTextEdit* messageField() const;
    QLineEdit* emailField() const;
    QPushButton* sendButton() const { return m_send; }
    QAbstractButton* backButton() const { return m_back; }

signals:
    // The back action: the host closes the screen. An answer still on its way is dropped.
    void backRequested();
    // The message was sent: the host closes the screen and shows `message` in its message bar.
    void sent(const QString& message);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void say(const QString& text);
    void setSending(bool sending);

    ServiceApi& m_api;
    QString m_lang;
    bool m_sending = false;
    bool m_closed = false;
    QAbstractButton* m_back;
    SupportField* m_subject;
    SupportField* m_message;
    SupportField* m_email;
    QPushButton* m_send;
    BusySpinner* m_spinner;
    QLabel* m_bar;
    QTimer* m_barTimer;
};

}  // namespace quillara
