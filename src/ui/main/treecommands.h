#pragma once
// The main window's commands on the outline: adding and deleting items,
// moving them, stepping to a neighbour, the tags and collapsing the tree.
#include <QObject>

#include <functional>

class QTabWidget;
class QTreeView;

namespace sheaf::project {
class Outline;
struct OutlineNode;
} // namespace sheaf::project

namespace sheaf::ui {

class OutlineModel;
class MainWindow;

class TreeCommands : public QObject {
    Q_OBJECT
public:
    // leftTabs: the outline and result tabs; the commands act on the outline tab only.
    TreeCommands(MainWindow& window, QTreeView* tree, OutlineModel* model, QTabWidget* leftTabs);

private:
    void actEditAddExecute();
    void actEditDeleteExecute();
    void moveSelected(bool (project::Outline::*move)(project::OutlineNode*));
    void showNeighbour(bool down);
    void toggleTag(int tag);
    void collapseAllNodes();
    // Undoes (redo: redoes) the last tree edit and shows the item it concerns.
    void replayEdit(bool redo);
    void insertAndSelect(const std::function<project::OutlineNode*()>& make);

    MainWindow& m_window;
    QTreeView* m_tree;
    OutlineModel* m_model;
    QTabWidget* m_listTabs;
};

} // namespace sheaf::ui
