#pragma once

class QEvent;
class QObject;
class QWidget;

// What the user does while a transfer runs. A transfer waits in a local event loop, so input
// still arrives; none of it may start a second action from inside the first, and nothing the
// user types may be lost:
// - input for the transfer's own window (its progress window, with the cancel button) and for
//   a modal box opened meanwhile goes through as ever;
// - mouse and other pointer input for any other window is ignored;
// - keys and input-method events (compositions included) for any other window are held and
//   delivered, in the order they came, to where they were meant to go, once no transfer runs
//   and no modal box is open: the text typed during a save appears after it, as typed.
class TransferInputGate {
public:
    explicit TransferInputGate(QWidget *open);
    ~TransferInputGate();
    TransferInputGate(const TransferInputGate &) = delete;
    TransferInputGate &operator=(const TransferInputGate &) = delete;
};

namespace TransferInput {
// Key and input-method events held so far, not yet delivered.
int heldCount();
// Holds a copy of a typing event (key or input method) for receiver, to be delivered after
// what is held already, as soon as no transfer runs and no modal box is open.
void hold(QObject *receiver, const QEvent &event);
// Delivers what is held now, when no transfer runs and no modal box is open (otherwise it
// is delivered as soon as that is so).
void deliverHeld();
} // namespace TransferInput
