// A Qt platform theme plugin that does nothing but leave a mark: loading it creates the file
// "planted-plugin-ran" in the current directory. The end-to-end cases plant it where the program
// must never look for plugins (the current directory) and fail if the mark appears.
#include <QObject>
#include <cstdio>

namespace {

// Runs when the library is loaded, before Qt even asks the plugin for anything.
[[maybe_unused]] const bool marked = [] {
  if (std::FILE* f = std::fopen("planted-plugin-ran", "w")) std::fclose(f);
  return true;
}();

}  // namespace

class PlantedTheme : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                        "planted_plugin.json")
};

#include "planted_plugin.moc"
