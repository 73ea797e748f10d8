#include "Program/CompositionRoot.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/SaveWriter.h"
#include "App/Speaker/Speaker.h"
#include "DesignSystem/ThemeFX.h"
#include "Foundation/PrivateFiles.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "KQContent/PackStore.h"
#include "KQProgress/FunnelTracker.h"
#include "KQProgress/RemoteConfigService.h"
#include "KQProgress/TokenStore.h"
#include "Program/Shell/QuenwickAuthBridge.h"

namespace program {

namespace {
constexpr const char *kFramesFlag = "qw.windowSizeMigratedV3";
constexpr const char *kFramePrefix = "NSWindow Frame ";
} // namespace

QString dataFolder(QSettings &defaults) {
    const QString set = defaults.value(QStringLiteral("dataDir")).toString();
    if (!set.isEmpty())
        return set;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Quenwick"));
}

QStringList ownDataFiles() {
    QStringList names{QStringLiteral("vocab.sqlite"),
                      QStringLiteral("save.json"),
                      QStringLiteral("save.json.migrated"),
                      QStringLiteral("self-rate.jsonl"),
                      QStringLiteral("packs"),
                      QString::fromLatin1(app::SaveWriter::kSetAsideFile),
                      QString::fromLatin1(kqprogress::FunnelTracker::kQueueFile),
                      QString::fromLatin1(kqprogress::RemoteConfigService::kCacheFile),
                      QString::fromLatin1(InstanceLock::kFileName)};
    for (const char *journal : {"-wal", "-shm", "-journal"})
        names << QStringLiteral("vocab.sqlite") + QLatin1String(journal);
    return names;
}

void cleanUpWindowFrames(QSettings &defaults) {
    if (defaults.value(QLatin1String(kFramesFlag)).toBool())
        return;
    defaults.setValue(QLatin1String(kFramesFlag), true);
    for (const QString &key : defaults.allKeys())
        if (key.startsWith(QLatin1String(kFramePrefix)))
            defaults.remove(key);
}

foundation::Result<Model> makeModel(const ModelInputs &in) {
    // 1. The theme engine: its folder and keys, and the language of its texts.
    in.theme->configure(
        std::nullopt,
        hqxthemekit::ThemeEngineConfig{QStringLiteral("Quenwick"), QStringLiteral("quenwick"), {}},
        &appservices::UILanguage::isEnglish);
    // 2.
    QSettings &defaults = *in.defaults;
    const bool testHost = appservices::UILanguage::underTestHost();
    // 3. The window frames' clean-up follows the first paint (afterFirstPaint): a setting written
    // before it would make the window wait for the settings file to reach the disk.

    // 4. Storage and credentials; the lock before anything opens the store.
    app::AppCoordinator::Options options;
    options.defaults = &defaults;
    QString folder;
    bool chosen = false;
    const QString appId = QString::fromLatin1(kApplicationId);
    if (testHost) {
        folder = QDir(QDir::tempPath())
                     .filePath(QStringLiteral("qw-host-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces));
        options.dir = folder;
    } else {
        folder = dataFolder(defaults);
        chosen = !defaults.value(QStringLiteral("dataDir")).toString().isEmpty();
        if (chosen)
            options.dir = folder;
    }
    // The learner's files are theirs alone, also those an older version left open to others.
    // A folder the learner chose keeps its rights, and so does what others keep in it.
    foundation::makePrivateFolder(folder);
    if (chosen)
        foundation::mendPrivateEntries(folder, ownDataFiles());
    else
        foundation::mendPrivateFolder(folder, ownDataFiles());
    auto lock = InstanceLock::acquire(folder, in.lockWaitMs);
    if (!lock)
        return tl::unexpected(lock.error());
    auto handoff = std::make_unique<LaunchHandoff>((*lock)->socketPath());
    // The keyring only when a secret is needed: the pack key when packs are to be opened or
    // sealed, the session when one is stored (the token store's note tells without asking).
    std::optional<QString> packService;
    if (!testHost && in.secrets &&
        kqcontent::PackKey::needed(defaults, QDir(folder).filePath(QStringLiteral("packs"))))
        packService = kqcontent::PackKey::service(appId);
    // Both are read after the first paint (loadSecrets).
    options.tokens.emplace(in.secrets, kqprogress::TokenStore::serviceFor(appId), &defaults);
    options.secretsLater = true;
    // The learner's state is read on a thread of its own once the window has painted
    // (Program::start); home shows that it loads.
    options.loadLater = true;
    options.holdLoaded = true;
    options.warmUpLater = true; // sound and the keyring follow the first paint
    // Room on the home disk for what a full disk refuses at the session's end.
    options.keepRoom = !testHost;

    // 5.
    std::shared_ptr<app::AppCoordinator> app = app::AppCoordinator::create(std::move(options));
    // The sign-in kit, on every launch (a test host's included).
    shell::QuenwickAuthBridge::configure(*app, &defaults);

    // 6.
    auto routeNotice = std::make_unique<shell::RouteNotice>();
    if (in.pane && !in.pane->isEmpty())
        shell::followRoute(*app, *routeNotice, in.pane->toStdString());

    // 7. The theme's sound voice, while the learner keeps theme sounds on.
    if (auto speaker = std::dynamic_pointer_cast<speaker::Speaker>(app->speaker())) {
        std::weak_ptr<app::AppCoordinator> weak = app;
        hqxthemekit::ThemeEngine *theme = in.theme;
        speaker->themeVoice = [weak, theme]() -> std::optional<designsystem::ThemeSound::Voice> {
            const auto live = weak.lock();
            if (!live || !live->save().prefs.themeSounds)
                return std::nullopt;
            return designsystem::ThemeFX::of(theme->current().id.toStdString()).sound;
        };
    }

    return Model{std::move(app), std::move(*lock), std::move(handoff),     folder,
                 in.secrets,     packService,      std::move(routeNotice), &defaults};
}

void afterFirstPaint(const Model &model) {
    if (model.defaults && !appservices::UILanguage::underTestHost())
        cleanUpWindowFrames(*model.defaults);
    model.app->loadSecrets(model.secrets, model.packService);
    if (auto sound = std::dynamic_pointer_cast<speaker::Speaker>(model.app->speaker()))
        sound->warmUp();
}

} // namespace program
