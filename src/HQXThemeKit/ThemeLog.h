/*
 * Declares the kit's logging category; one source file has to define it.
 */
#pragma once

#include <QLoggingCategory>

namespace hqxthemekit {
Q_DECLARE_LOGGING_CATEGORY(lcThemeKit)
} // namespace hqxthemekit
