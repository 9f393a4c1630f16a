/*
 * Shows a classroom's students as a live list and turns button presses into requests to grant or
 * revoke their microphone and camera rights. State flows one way: the provider's changed signal
 * runs _sync(), which hands the roster to the model, and the model's signals make the view open,
 * refresh or reorder the row widgets. Presses travel the other way, from a row's button through
 * the delegate's callbacks to _send(), and leave the widgets untouched until the provider reports
 * the result. The constructor connects the model's signals before the first _sync(), because a row
 * gets its widget only through rowsInserted.
 */
#include "features/live_classroom/ui/live_classroom_roster_sheet.h"

#include "core/components/ui/bottom_sheet.h"
#include "core/components/ui/material_icons.h"
#include "core/components/ui/page_task.h"
#include "core/components/ui/plain_text.h"
#include "core/components/ui/plain_tooltip.h"
#include "core/components/ui/toast.h"
#include "features/live_classroom/models/roster_list_model.h"
#include "features/live_classroom/state/classroom_provider.h"
#include "features/live_classroom/ui/live_classroom_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);
// The row's margins take 16 and its separator 1, so the icon, the two lines of text and the
// buttons share the remaining 47.
constexpr int kRowHeight = 64;

// The button's text is an icon's name, drawn by the icon font. It is made without a parent; the
// row's layout adopts it. StrongFocus lets a click give it the focus as well as Tab.
QToolButton* rightButton() {
    auto* button = new QToolButton;
    button->setFont(materialicons::font(22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Changes one role in a copy of the widget's palette, so the other roles keep the colours they
// had.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& c) {
    QPalette palette = widget->palette();
    palette.setColor(role, c);
    widget->setPalette(palette);
}

// The tooltip also serves as the accessible name, since the button's text is an icon's name and
// would mean nothing when read aloud.
void setIconButton(QToolButton* button, const QString& icon, const QColor& c, const QString& tooltip) {
    button->setText(icon);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    colour(button, QPalette::ButtonText, c);
}

// A name cut with "…" to the label's width, the whole name then in a plain tooltip.
class ElidedName : public QLabel {
public:
    ElidedName() {
        // Names come from outside the program: as plain text, one that contains markup is shown
        // letter by letter and not rendered.
        setTextFormat(Qt::PlainText);
        setProperty(kOutsideTextProperty, true);
        setMinimumWidth(0);
        // Ignored keeps the length of the name out of the layout's reckoning: the label takes the
        // width that is left, and a long name cannot push the buttons out of the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // showRow() calls this at each refresh, so an unchanged name returns early. A change of width
    // needs no call here, because resizeEvent() cuts the stored name afresh.
    void setFullText(const QString& text) {
        if (text == _full && !text.isEmpty())
            return;
        _full = text;
        _elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        _elide();
    }

private:
    void _elide() {
        // Cuts from _full and not from the text on show, so a label that grows wider gets its
        // letters back. qMax guards against a negative width while the label is smaller than its
        // margins.
        const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, contentsRect().width()));
        setText(shown);
        // A name that fits has no tooltip, as it would only repeat what is already readable.
        setToolTip(shown == _full ? QString() : plainToolTip(_full));
    }
    QString _full;
};

// One student's row: hand or person icon, the name (cut with "…" when too long, the whole name then in a plain
// tooltip) over "رفع يده" while the hand is up, and the microphone, camera and revoke buttons. It lives as long
// as its row, so the buttons keep the keyboard focus across updates; showRow() takes the row's current data.
class RosterRow : public QWidget {
public:
    explicit RosterRow(QWidget* parent)
        : QWidget(parent) {
        setAutoFillBackground(false);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(4, 8, 4, 8);
        _icon = new QLabel;
        _icon->setObjectName(QStringLiteral("rosterHandIcon"));
        _icon->setFont(materialicons::font(22));
        line->addWidget(_icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        _name = new ElidedName;
        _name->setObjectName(QStringLiteral("rosterName"));
        alignAtPageStart(_name);
        texts->addWidget(_name);
        _raised = new QLabel;
        _raised->setObjectName(QStringLiteral("rosterRaisedText"));
        colour(_raised, QPalette::WindowText, classroomcolors::gold);
        texts->addWidget(_raised);
        line->addLayout(texts, 1);
        mic = rightButton();
        cam = rightButton();
        revoke = rightButton();
        line->addWidget(mic);
        line->addWidget(cam);
        line->addWidget(revoke);
        outer->addLayout(line, 1);
        auto* separator = new QFrame;
        separator->setProperty("separator", true);
        separator->setFixedHeight(1);
        outer->addWidget(separator);
    }

    // Runs when the view opens the row's editor and again through setEditorData() when the model
    // reports changed data. It sets everything that depends on the data, so a row never keeps part
    // of an earlier state.
    void showRow(const QModelIndex& index) {
        const QString id = index.data(RosterListModel::UserIdRole).toString();
        const bool hand = index.data(RosterListModel::HandRaisedRole).toBool();
        const bool micOn = index.data(RosterListModel::MicGrantedRole).toBool();
        const bool camOn = index.data(RosterListModel::CamGrantedRole).toBool();
        // The click handlers read this field at the moment of the press, so it must be set before
        // the row can be used and must match the data on show.
        userId = id;
        setObjectName(QStringLiteral("rosterRow_") + id);
        mic->setObjectName(QStringLiteral("micToggle_") + id);
        cam->setObjectName(QStringLiteral("camToggle_") + id);
        revoke->setObjectName(QStringLiteral("revoke_") + id);
        _icon->setText(hand ? QStringLiteral("pan_tool") : QStringLiteral("person"));
        colour(_icon, QPalette::WindowText, hand ? classroomcolors::gold : kGrey);
        _name->setFullText(index.data(Qt::DisplayRole).toString());
        _raised->setText(LiveClassroomRosterSheet::tr("رفع يده"));
        _raised->setVisible(hand);
        setIconButton(
            mic, micOn ? QStringLiteral("mic") : QStringLiteral("mic_off"), micOn ? classroomcolors::green : kGrey,
            micOn ? LiveClassroomRosterSheet::tr("إيقاف الصوت") : LiveClassroomRosterSheet::tr("السماح بالصوت"));
        setIconButton(cam, camOn ? QStringLiteral("videocam") : QStringLiteral("videocam_off"),
                      camOn ? classroomcolors::green : kGrey,
                      camOn ? LiveClassroomRosterSheet::tr("إيقاف الكاميرا")
                            : LiveClassroomRosterSheet::tr("السماح بالكاميرا"));
        setIconButton(revoke, QStringLiteral("block"), classroomcolors::red,
                      LiveClassroomRosterSheet::tr("إيقاف المشاركة"));
        // Hidden, the button leaves the tab chain; a focused one hands the focus to the camera button first.
        const bool holdsRight = micOn || camOn;
        if (!holdsRight && revoke->hasFocus())
            cam->setFocus(Qt::OtherFocusReason);
        revoke->setVisible(holdsRight);
    }

    QString userId;
    QToolButton* mic;
    QToolButton* cam;
    QToolButton* revoke;

private:
    QLabel* _icon;
    ElidedName* _name;
    QLabel* _raised;
};

// Gives each row its RosterRow and keeps it up to date. Keys typed in a row (Tab, Esc) are left to the widgets
// and the sheet: a row is not edited, so the item view's editing keys do not apply.
class RosterRowDelegate : public QStyledItemDelegate {
public:
    using Clicked = std::function<void(const QString& userId)>;

    // The callbacks carry a student's id and no row number, since a row's position can shift
    // between its creation and a press.
    RosterRowDelegate(Clicked mic, Clicked cam, Clicked revoke, QObject* parent)
        : QStyledItemDelegate(parent)
        , _mic(std::move(mic))
        , _cam(std::move(cam))
        , _revoke(std::move(revoke)) {}

    // The view calls this through openPersistentEditor(). The row is the context of its
    // connections, so they end with it; the handlers also use the delegate, which must therefore
    // live as long as its rows.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* row = new RosterRow(parent);
        QObject::connect(row->mic, &QToolButton::clicked, row, [this, row] { _mic(row->userId); });
        QObject::connect(row->cam, &QToolButton::clicked, row, [this, row] { _cam(row->userId); });
        QObject::connect(row->revoke, &QToolButton::clicked, row, [this, row] { _revoke(row->userId); });
        return row;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<RosterRow*>(editor)->showRow(index);
    }
    // Nothing is written back from a row: a press becomes a request to the classroom, and the new
    // rights return through the model.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
    // The same height for each row is what setUniformItemSizes(true) on the view relies on: it may
    // measure one item and use the result for the rest.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }
    // The row widget covers the whole item. The default painting would draw the name from the
    // display role a second time behind it.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

protected:
    // The base class's filter would also commit and close an editor when it loses the focus, which
    // makes no sense for a row that stays open.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    Clicked _mic;
    Clicked _cam;
    Clicked _revoke;
};

} // namespace

// The classroom is held by reference and not owned, so it must outlive the sheet.
LiveClassroomRosterSheet::LiveClassroomRosterSheet(ClassroomProvider& classroom, QWidget* parent)
    : QWidget(parent)
    , _classroom(classroom)
    , _model(new RosterListModel(this)) {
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
        // grantSpeaker() takes the camera right before the microphone right. Each student's
        // present camera right is passed along unchanged: one with the camera granted and no
        // microphone gets (id, true, true), one with neither gets (id, false, true).
        for (const RosterEntry& entry : _classroom.roster())
            _send(_classroom.grantSpeaker(entry.userId, entry.camGranted, true));
    });
    connect(_grantAllCam, &QPushButton::clicked, this, [this] {
        // The mirror of the microphone button: the camera becomes true and each student's
        // microphone right is passed as it stands.
        for (const RosterEntry& entry : _classroom.roster())
            _send(_classroom.grantSpeaker(entry.userId, true, entry.micGranted));
    });
    connect(_revokeAll, &QPushButton::clicked, this, [this] {
        for (const RosterEntry& entry : _classroom.roster())
            _send(_classroom.revokeSpeaker(entry.userId));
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

    _view = new QListView;
    _view->setObjectName(QStringLiteral("rosterList"));
    _view->setFrameShape(QFrame::NoFrame);
    _view->setUniformItemSizes(true);
    _view->setResizeMode(QListView::Adjust);
    _view->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row widgets are opened by _openRowWidgets(), so no click or key on an item needs to
    // start an editor.
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setAccessibleName(tr("الطلاب والأيدي المرفوعة"));
    // On the sheet's own ground.
    _view->viewport()->setAutoFillBackground(false);
    _view->setItemDelegate(new RosterRowDelegate(
        [this](const QString& id) { _toggleMic(id); }, [this](const QString& id) { _toggleCam(id); },
        [this](const QString& id) { _send(_classroom.revokeSpeaker(id)); }, _view));
    // Set before the connections below: slots run in the order they were connected, so the view
    // has taken in the new rows by the time _openRowWidgets() asks it for their editors.
    _view->setModel(_model);
    layout->addWidget(_view, 1);

    connect(_model, &QAbstractItemModel::rowsInserted, this, &LiveClassroomRosterSheet::_openRowWidgets);
    connect(_model, &QAbstractItemModel::rowsMoved, this, &LiveClassroomRosterSheet::_orderTabs);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &LiveClassroomRosterSheet::_orderTabs);
    connect(&_classroom, &ClassroomProvider::changed, this, &LiveClassroomRosterSheet::_sync);
    // Comes last because it fills the labels made above and runs the first _sync(); students
    // already in the class are inserted there, and the connections must be in place to give them
    // their row widgets.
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

// _sync() alone is not enough after a change of language: a row whose data stayed the same gets no
// update from the model, so the loop refreshes the open rows directly.
void LiveClassroomRosterSheet::_retranslate() {
    _grantAllMic->setText(tr("السماح بالصوت للجميع"));
    _grantAllCam->setText(tr("السماح بالكاميرا للجميع"));
    _revokeAll->setText(tr("إيقاف الجميع"));
    _empty->setText(tr("لم ينضم أي طالب بعد"));
    _sync();
    // The rows' own texts (the fallback name, tooltips) follow the language too.
    for (int row = 0; row < _model->rowCount(); ++row) {
        // indexWidget() returns the persistent editor of the row. The cast holds because
        // createEditor() makes nothing but RosterRow widgets.
        if (QWidget* widget = _view->indexWidget(_model->index(row)))
            static_cast<RosterRow*>(widget)->showRow(_model->index(row));
    }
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
    // The model emits its row signals inside this call, so the row widgets are made or reordered
    // before the count is read below.
    _model->setRoster(_classroom.roster());
    const int count = _model->rowCount();
    _heading->setText(tr("الطلاب في الحصة (%1)").arg(count));
    // The empty text and the list exclude each other; both have the same stretch, so whichever is
    // shown fills the sheet.
    _empty->setVisible(count == 0);
    _view->setVisible(count > 0);
}

// Both ends are included, as in rowsInserted: first 2 and last 4 open three rows. The Tab order is
// rebuilt afterwards, as the new rows may stand between older ones.
void LiveClassroomRosterSheet::_openRowWidgets(const QModelIndex&, int first, int last) {
    for (int row = first; row <= last; ++row)
        _view->openPersistentEditor(_model->index(row));
    _orderTabs();
}

void LiveClassroomRosterSheet::_orderTabs() {
    // Rows are made in the order students arrive; Tab follows the rows as they stand.
    QWidget* previous = _revokeAll;
    // Links the whole chain anew on each call. With rows A and B it runs: revoke-all button, A's
    // microphone, camera and revoke, then B's three. A hidden revoke button keeps its place in the
    // chain and Tab passes over it.
    for (int row = 0; row < _model->rowCount(); ++row) {
        auto* widget = static_cast<RosterRow*>(_view->indexWidget(_model->index(row)));
        // A row without an open widget is skipped, and the chain goes on from the last button
        // linked.
        if (!widget)
            continue;
        for (QWidget* button : {static_cast<QWidget*>(widget->mic), static_cast<QWidget*>(widget->cam),
                                static_cast<QWidget*>(widget->revoke)}) {
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

// The answer (or its refusal) comes back through the class's state; a failure to ask at all is shown here.
void LiveClassroomRosterSheet::_send(QCoro::Task<> request) {
    // Success needs no action here, because the new rights arrive through the changed signal and
    // _sync(). The task is moved, as it cannot be copied.
    startTask(
        this, std::move(request), [] {}, [this](const QString& error) { Toast::showOn(this, error); });
}

// The flags are read when the button is pressed, so a press right after an update acts on what it shows.
void LiveClassroomRosterSheet::_toggleMic(const QString& userId) {
    const int row = _model->rowOf(userId);
    // The student may have left the roster since the row was drawn; then there is nothing to ask
    // for.
    if (row < 0)
        return;
    const QModelIndex index = _model->index(row);
    // Flips the microphone and passes the camera as it stands. With the camera granted and the
    // microphone not, a press sends (id, true, true) and the next one (id, true, false). Taking
    // away the last right sends both flags as false and does not use revokeSpeaker().
    _send(_classroom.grantSpeaker(userId, index.data(RosterListModel::CamGrantedRole).toBool(),
                                  !index.data(RosterListModel::MicGrantedRole).toBool()));
}

void LiveClassroomRosterSheet::_toggleCam(const QString& userId) {
    const int row = _model->rowOf(userId);
    if (row < 0)
        return;
    const QModelIndex index = _model->index(row);
    // The same as for the microphone with the roles exchanged: the camera flag is flipped and the
    // microphone flag passed unchanged.
    _send(_classroom.grantSpeaker(userId, !index.data(RosterListModel::CamGrantedRole).toBool(),
                                  index.data(RosterListModel::MicGrantedRole).toBool()));
}
