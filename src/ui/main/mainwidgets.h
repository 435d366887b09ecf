#pragma once
// The widgets of the main window, named as its commands and the tests find
// them, laid out in its central widget: the tree and search results on the
// left, the text, HTML and preview tabs on the right, the function keys below.
class QListWidget;
class QMainWindow;
class QSplitter;
class QTabWidget;
class QTreeView;

namespace sheaf::ui {

class FunctionKeyBar;
class PageEditor;
class PreviewBrowser;

struct MainWidgets {
    QSplitter* splitter = nullptr; // Splitter1
    QTabWidget* listTabs = nullptr; // PageControl1: tvTree, lstSearch
    QTreeView* tree = nullptr;
    QListWidget* lstSearch = nullptr;
    QTabWidget* pageTabs = nullptr; // PageControl2: FEditorText, FEditorHtml, wbPreview
    PageEditor* editorText = nullptr;
    PageEditor* editorHtml = nullptr;
    PreviewBrowser* preview = nullptr;
    FunctionKeyBar* funcKeys = nullptr; // Panel1
};

MainWidgets buildMainWidgets(QMainWindow* window);

} // namespace sheaf::ui
