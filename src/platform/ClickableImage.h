#pragma once

#include <QLabel>

// A picture the user clicks, with the Tag its frame's click handler dispatches on. Tab reaches
// it (a mouse click does not take the focus from the text being typed); with the focus it
// shows a frame and Space or Enter clicks it.
class ClickableImage : public QLabel {
    Q_OBJECT
public:
    explicit ClickableImage(QWidget *parent = nullptr, int tag = 0);

    int Tag = 0;

    // Sets the picture and sizes the control to it.
    void setPicture(const QString &resource);
    // What a click does, for tests and for the frames' start-up "as if clicked".
    void click();

signals:
    void clicked(ClickableImage *sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap m_picture;
};
