#pragma once

#include "core/components/ui/page_scaffold.h"
#include "features/exams/services/exam_engine_service.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class ApiClient;
class CardListView;
class PullRefreshArea;
class QLabel;
class QStandardItemModel;
class Spinner;

// The teacher's weekly exams, each with publish or withdraw. Pulled down (or F5) it reloads.
class MyExamsScreen : public PageScaffold {
    Q_OBJECT

public:
    static constexpr QRgb kPublishedColour = 0xFF2E7D32;

    MyExamsScreen(ApiClient& api, std::function<void()> close, QWidget* parent = nullptr);
    ~MyExamsScreen() override;

    const QList<MyExam>& exams() const { return _exams; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    CardListView* list() const { return _list; }

    QCoro::Task<> load();
    void toggle(int row);

private:
    void _redraw();

    std::unique_ptr<ExamEngineService> _engine;
    QList<MyExam> _exams;
    bool _loading = true;
    std::optional<QString> _error;
    // Counts loads: an answer of an older load is dropped.
    quint64 _loads = 0;
    PullRefreshArea* _area;
    Spinner* _spinner;
    QLabel* _errorText;
    QLabel* _empty;
    QStandardItemModel* _model;
    CardListView* _list;
};
