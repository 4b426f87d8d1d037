#pragma once
// The App library's entry, looked up by name by the runner after it loads the library.

class QWidget;

extern "C" {
// Builds the app's root view inside `parent` (the runner's main window) and returns it.
// The runner owns the returned widget through Qt's parent chain.
__attribute__((visibility("default"))) QWidget *pelto_app_main(QWidget *parent);
}
