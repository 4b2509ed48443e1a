// "Show Original" and the preview's share of Reset.
#include "proxy_display.h"
#include "proxy_interaction.h"

void processOrigClick(ProxyWindow& window) {
    showOriginalMode = window.showOriginalValue() != 0;
    // The adjusted copy is recomputed only when it is shown again.
    if (window.build() == platformWindows)
        UpdateProxyItem(window, !showOriginalMode);
    else
        UpdateProxyItem(window, true);
}

void proxyHandleReset(ProxyWindow& window) {
    showOriginalMode = false;
    window.setShowOriginalValue(0);
}
