#include "net/TransferInput.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>

namespace {

enum class Kind { Other, Typing, Pointer };

Kind kindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return Kind::Typing;
    // Shortcuts are looked up again when the held key is delivered; their own events are
    // only swallowed.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return Kind::Pointer;
    default:
        return Kind::Other;
    }
}

bool isEscape(QEvent *event)
{
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

bool belongsTo(QWidget *open, QObject *receiver)
{
    if (!open)
        return false;
    if (auto *widget = qobject_cast<QWidget *>(receiver))
        return widget->window() == open;
    if (auto *window = qobject_cast<QWindow *>(receiver))
        return window == open->windowHandle();
    return false;
}

// One for the application: the gates open now (innermost last) and the typing held back.
class Holder : public QObject {
public:
    static Holder &instance()
    {
        static Holder *holder = [] {
            auto *h = new Holder;
            h->setParent(QCoreApplication::instance()); // goes with the application
            return h;
        }();
        return *holder;
    }

    void open(QWidget *window)
    {
        m_open.push_back({window, QApplication::focusWidget()});
        watch();
    }
    void close()
    {
        m_open.pop_back();
        // Delivered from the event loop, after the action that ran the transfer has gone on.
        QTimer::singleShot(0, this, [this] { deliver(); });
    }
    int held() const { return int(m_held.size()); }
    void hold(QObject *receiver, const QEvent &event)
    {
        m_held.push_back({receiver, std::unique_ptr<QEvent>(event.clone())});
        watch();
        QTimer::singleShot(0, this, [this] { deliver(); });
    }

    void deliver()
    {
        while (!m_held.empty()) {
            if (blocked()) {
                QTimer::singleShot(50, this, [this] { deliver(); });
                return;
            }
            Held next = std::move(m_held.front());
            m_held.pop_front();
            if (next.receiver) {
                m_delivering = true;
                QCoreApplication::sendEvent(next.receiver, next.event.get());
                m_delivering = false;
            }
        }
        watch();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const Kind kind = kindOf(event->type());
        if (kind == Kind::Other || m_delivering)
            return false;
        if (QWidget *modal = QApplication::activeModalWidget(); belongsTo(modal, receiver))
            return false;
        if (!m_open.empty() && belongsTo(m_open.back().window, receiver)) {
            // The transfer's own window takes pointer input and Escape. Typing that reaches it
            // (where the system gave it the focus) was meant for where the user was typing.
            if (kind == Kind::Pointer || isEscape(event))
                return false;
            if (kind == Kind::Typing && m_open.back().typingTo)
                m_held.push_back({m_open.back().typingTo.data(), std::unique_ptr<QEvent>(event->clone())});
            return true;
        }
        if (m_open.empty()) {
            // No transfer runs any more: what was held goes first, then this.
            if (!blocked())
                deliver();
            if (m_held.empty())
                return false;
        }
        if (!m_open.empty() && isEscape(event)) {
            // Escape is no typing: it cancels the transfer, as in its own window.
            if (event->type() == QEvent::KeyPress && m_open.back().window) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(m_open.back().window, &press);
            }
            return true;
        }
        if (kind == Kind::Typing)
            m_held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool blocked() const { return !m_open.empty() || QApplication::activeModalWidget(); }

    // Looks at the application's input only while a transfer runs or typing waits.
    void watch()
    {
        const bool wanted = !m_open.empty() || !m_held.empty();
        if (wanted == m_watching)
            return;
        m_watching = wanted;
        if (wanted)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    struct Open {
        QPointer<QWidget> window;   // the transfer's own window
        QPointer<QWidget> typingTo; // where the user was typing when the transfer began
    };
    std::vector<Open> m_open;
    std::deque<Held> m_held;
    bool m_watching = false;
    bool m_delivering = false;
};

} // namespace

TransferInputGate::TransferInputGate(QWidget *open)
{
    Holder::instance().open(open);
}

TransferInputGate::~TransferInputGate()
{
    Holder::instance().close();
}

int TransferInput::heldCount()
{
    return Holder::instance().held();
}

void TransferInput::hold(QObject *receiver, const QEvent &event)
{
    Holder::instance().hold(receiver, event);
}

void TransferInput::deliverHeld()
{
    Holder::instance().deliver();
}
