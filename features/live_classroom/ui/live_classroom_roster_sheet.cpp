#include "features/live_classroom/ui/live_classroom_roster_sheet.h"

#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/plain_text.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/live_classroom/ui/live_classroom_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);

QToolButton* rightButton(const QString& name, const QString& icon, const QColor& colour, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setFont(materialicons::font(22));
    button->setText(icon);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
    return button;
}

void colour(QWidget* widget, const QColor& c) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, c);
    widget->setPalette(palette);
}

// Raised hands first; otherwise in the server's order.
QList<RosterEntry> sortedRoster(const QList<RosterEntry>& roster) {
    QList<RosterEntry> sorted = roster;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RosterEntry& a, const RosterEntry& b) { return a.handRaised && !b.handRaised; });
    return sorted;
}

} // namespace

LiveClassroomRosterSheet::LiveClassroomRosterSheet(ClassroomProvider& classroom, QWidget* parent)
    : QWidget(parent)
    , _classroom(classroom) {
    setObjectName(QStringLiteral("rosterSheet"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(8);

    _speakerError = plainLabel();
    _speakerError->setObjectName(QStringLiteral("rosterSpeakerError"));
    _speakerError->setProperty("error", true);
    _speakerError->setWordWrap(true);
    layout->addWidget(_speakerError);

    auto* actions = new QHBoxLayout;
    _grantAllMic = new QPushButton;
    _grantAllMic->setObjectName(QStringLiteral("grantAllMicButton"));
    _grantAllCam = new QPushButton;
    _grantAllCam->setObjectName(QStringLiteral("grantAllCamButton"));
    _revokeAll = new QPushButton;
    _revokeAll->setObjectName(QStringLiteral("revokeAllButton"));
    for (QPushButton* button : {_grantAllMic, _grantAllCam, _revokeAll}) {
        button->setProperty("outlined", true);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    layout->addLayout(actions);

    // Started one after another without waiting for their answers.
    connect(_grantAllMic, &QPushButton::clicked, this, [this] {
        for (const RosterEntry& entry : _classroom.roster())
            (void)_classroom.grantSpeaker(entry.userId, entry.camGranted, true);
    });
    connect(_grantAllCam, &QPushButton::clicked, this, [this] {
        for (const RosterEntry& entry : _classroom.roster())
            (void)_classroom.grantSpeaker(entry.userId, true, entry.micGranted);
    });
    connect(_revokeAll, &QPushButton::clicked, this, [this] {
        for (const RosterEntry& entry : _classroom.roster())
            (void)_classroom.revokeSpeaker(entry.userId);
    });

    _heading = new QLabel;
    _heading->setObjectName(QStringLiteral("rosterHeading"));
    _heading->setProperty("heading", true);
    layout->addWidget(_heading);

    _empty = new QLabel;
    _empty->setObjectName(QStringLiteral("rosterEmpty"));
    _empty->setProperty("muted", true);
    _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _empty->setContentsMargins(0, 24, 0, 0);
    // The empty text or the list takes the rest of the sheet, so the heading stays at the top.
    layout->addWidget(_empty, 1);

    _scroll = new QScrollArea;
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _rows = new QWidget;
    _rowsLayout = new QVBoxLayout(_rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    _scroll->setWidget(_rows);
    // On the sheet's own ground.
    _scroll->viewport()->setAutoFillBackground(false);
    _rows->setAutoFillBackground(false);
    layout->addWidget(_scroll, 1);

    connect(&_classroom, &ClassroomProvider::changed, this, &LiveClassroomRosterSheet::_sync);
    _retranslate();
}

BottomSheet* LiveClassroomRosterSheet::open(ClassroomProvider& classroom, QWidget* page) {
    BottomSheet::Settings settings;
    settings.initialFraction = kInitialShare;
    settings.minFraction = kMinShare;
    settings.maxFraction = kMaxShare;
    settings.slide = BottomSheet::defaultSlide();
    return BottomSheet::open(page, new LiveClassroomRosterSheet(classroom), settings);
}

void LiveClassroomRosterSheet::_retranslate() {
    _grantAllMic->setText(tr("السماح بالصوت للجميع"));
    _grantAllCam->setText(tr("السماح بالكاميرا للجميع"));
    _revokeAll->setText(tr("إيقاف الجميع"));
    _empty->setText(tr("لم ينضم أي طالب بعد"));
    _sync();
}

void LiveClassroomRosterSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void LiveClassroomRosterSheet::_sync() {
    const std::optional<QString>& error = _classroom.speakerError();
    setPlainText(_speakerError, error.value_or(QString()));
    _speakerError->setVisible(error.has_value());
    const QList<RosterEntry> roster = sortedRoster(_classroom.roster());
    _heading->setText(tr("الطلاب في الحصة (%1)").arg(roster.size()));
    _empty->setVisible(roster.isEmpty());
    _scroll->setVisible(!roster.isEmpty());

    // The room holds at most its capacity of students: the rows are rebuilt on each change.
    while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const RosterEntry& entry : roster) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("rosterRow_") + entry.userId);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 8, 4, 8);

        auto* icon = new QLabel(entry.handRaised ? QStringLiteral("pan_tool") : QStringLiteral("person"));
        icon->setObjectName(QStringLiteral("rosterHandIcon"));
        icon->setFont(materialicons::font(22));
        colour(icon, entry.handRaised ? classroomcolors::gold : kGrey);
        rowLayout->addWidget(icon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = plainLabel(entry.name.isEmpty() ? tr("طالب") : entry.name);
        name->setObjectName(QStringLiteral("rosterName"));
        alignAtPageStart(name);
        texts->addWidget(name);
        if (entry.handRaised) {
            auto* raised = new QLabel(tr("رفع يده"));
            raised->setObjectName(QStringLiteral("rosterRaisedText"));
            colour(raised, classroomcolors::gold);
            texts->addWidget(raised);
        }
        rowLayout->addLayout(texts, 1);

        const QString id = entry.userId;
        auto* mic = rightButton(QStringLiteral("micToggle_") + id,
                                entry.micGranted ? QStringLiteral("mic") : QStringLiteral("mic_off"),
                                entry.micGranted ? classroomcolors::green : kGrey,
                                entry.micGranted ? tr("إيقاف الصوت") : tr("السماح بالصوت"));
        connect(mic, &QToolButton::clicked, this, [this, id, cam = entry.camGranted, on = entry.micGranted] {
            (void)_classroom.grantSpeaker(id, cam, !on);
        });
        rowLayout->addWidget(mic);
        auto* cam = rightButton(QStringLiteral("camToggle_") + id,
                                entry.camGranted ? QStringLiteral("videocam") : QStringLiteral("videocam_off"),
                                entry.camGranted ? classroomcolors::green : kGrey,
                                entry.camGranted ? tr("إيقاف الكاميرا") : tr("السماح بالكاميرا"));
        connect(cam, &QToolButton::clicked, this, [this, id, mic = entry.micGranted, on = entry.camGranted] {
            (void)_classroom.grantSpeaker(id, !on, mic);
        });
        rowLayout->addWidget(cam);
        if (entry.micGranted || entry.camGranted) {
            auto* revoke = rightButton(QStringLiteral("revoke_") + id, QStringLiteral("block"), classroomcolors::red,
                                       tr("إيقاف المشاركة"));
            connect(revoke, &QToolButton::clicked, this, [this, id] { (void)_classroom.revokeSpeaker(id); });
            rowLayout->addWidget(revoke);
        }
        _rowsLayout->addWidget(row);
        auto* line = new QFrame;
        line->setProperty("separator", true);
        line->setFixedHeight(1);
        _rowsLayout->addWidget(line);
    }
    _rowsLayout->addStretch(1);
}
