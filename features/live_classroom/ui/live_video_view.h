#pragma once

#include "features/live_classroom/services/rtc_service.h"

#include <QWidget>
#include <memory>

// Shows one live video view of the media room: the latest frame fitted inside the widget without cropping
// and centred, the own camera mirrored. Without video it is an empty area that still takes all the room it
// is given, so the tile around it keeps its shape. It follows its view for as long as it holds it: frames
// come and go with the participant's camera without the page rebuilding anything.
class LiveVideoView : public QWidget {
    Q_OBJECT

public:
    explicit LiveVideoView(std::shared_ptr<RtcVideoView> view = nullptr, QWidget* parent = nullptr);

    void setView(std::shared_ptr<RtcVideoView> view);
    const std::shared_ptr<RtcVideoView>& view() const { return _view; }
    // A frame is being shown.
    bool showsVideo() const { return _view && _view->hasVideo(); }
    // Where the frame lands inside the widget (empty without video).
    QRect frameRect() const;

    QSize sizeHint() const override { return {320, 240}; }

Q_SIGNALS:
    // The view started or stopped showing video.
    void videoChanged(bool showsVideo);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _tellSize();

    std::shared_ptr<RtcVideoView> _view;
    bool _showed = false;
};
