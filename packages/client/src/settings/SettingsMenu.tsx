import { Fragment } from 'react';
import { useLanguageStore, useT } from '../core/i18n';
import { getPlugins } from '../core/plugins/registry';
import { getSettingsPageLabel } from '../core/plugins/init';
import { getSettingsLauncher } from '../core/plugins/settingsLauncher';
import { SlotHost } from '../core/plugins/SlotHost';
import type { LabelSource, SettingsMenuItem } from '../core/plugins/types';
import { navigateTo } from '../core/router';
import { Icon } from '../core/ui/Icon';
import { MenuBackdrop, MenuItem, MenuLabel, MenuPanel, MenuRadio, MenuSep } from '../core/ui/Menu';
import { useThemeStore } from '../core/ui/theme';
import { useSettingsStore } from './settingsStore';
import type { ReviewStyle } from './types';

const label = (l: LabelSource) => (typeof l === 'function' ? l() : l);

function PluginItem({ item, close }: { item: SettingsMenuItem; close: () => void }) {
  if (item.type === 'action' && 'onClick' in item) {
    return (
      <MenuItem
        onClick={() => {
          close();
          item.onClick();
        }}
      >
        {label(item.label)}
      </MenuItem>
    );
  }
  if (item.type === 'link' && 'url' in item) {
    return (
      <MenuItem
        onClick={() => {
          close();
          window.open(item.url, '_blank', 'noopener');
        }}
      >
        {label(item.label)}
      </MenuItem>
    );
  }
  if (!('options' in item)) return null;
  return (
    <>
      <MenuLabel>{label(item.label)}</MenuLabel>
      {item.options.map((o, i) => (
        <MenuRadio key={i} checked={o.value === item.value} onClick={() => item.onChange(o.value)}>
          {o.label}
        </MenuRadio>
      ))}
    </>
  );
}

export function SettingsMenu({ showReviewStyle, onClose }: { showReviewStyle: boolean; onClose: () => void }) {
  const t = useT();
  const { language, setLanguage } = useLanguageStore();
  const { theme, setTheme } = useThemeStore();
  const { style, setStyle, showThinking, setShowThinking, cotSelectable } = useSettingsStore();
  const plugins = getPlugins();
  const items = plugins.flatMap((p) => p.settings?.menuItems ?? []);
  const hasPluginPart = items.length > 0 || plugins.some((p) => p.ui?.slots?.['settings-menu']);
  const styles: ReviewStyle[] = ['gentle', 'strict', 'praise'];

  return (
    <>
      <MenuBackdrop onClose={onClose} />
      <MenuPanel className="settings-menu" onClose={onClose}>
        <MenuLabel>语言 / Language</MenuLabel>
        <MenuRadio checked={language === 'zh'} onClick={() => setLanguage('zh')}>
          中文
        </MenuRadio>
        <MenuRadio checked={language === 'en'} onClick={() => setLanguage('en')}>
          English
        </MenuRadio>
        <MenuSep />
        <MenuLabel>{t('settings.theme')}</MenuLabel>
        <MenuRadio checked={theme === 'light'} onClick={() => setTheme('light')}>
          {t('settings.light')}
        </MenuRadio>
        <MenuRadio checked={theme === 'dark'} onClick={() => setTheme('dark')}>
          {t('settings.dark')}
        </MenuRadio>
        {showReviewStyle && (
          <>
            <MenuSep />
            <MenuLabel>{t('settings.reviewStyle')}</MenuLabel>
            {styles.map((s) => (
              <MenuRadio key={s} checked={style === s} onClick={() => void setStyle(s)}>
                {t(`settings.${s}`)}
              </MenuRadio>
            ))}
          </>
        )}
        {showReviewStyle && cotSelectable && (
          <>
            <MenuSep />
            <MenuLabel>{t('settings.showThinking')}</MenuLabel>
            <MenuRadio checked={showThinking} onClick={() => void setShowThinking(true)}>
              {t('common.enable')}
            </MenuRadio>
            <MenuRadio checked={!showThinking} onClick={() => void setShowThinking(false)}>
              {t('common.disable')}
            </MenuRadio>
          </>
        )}
        {hasPluginPart && (
          <>
            <MenuSep />
            {items.map((item, i) => (
              <Fragment key={i}>
                <PluginItem item={item} close={onClose} />
              </Fragment>
            ))}
            <SlotHost slot="settings-menu" />
          </>
        )}
        <MenuSep />
        <MenuItem
          className="menu-item-row"
          onClick={() => {
            onClose();
            const launch = getSettingsLauncher();
            if (launch) launch();
            else navigateTo({ url: '/pages/settings/index' }).catch(() => {});
          }}
        >
          <span className="flex-1">{getSettingsPageLabel()}</span>
          <Icon name="chevronRight" size={20} color="var(--muted-fg)" />
        </MenuItem>
      </MenuPanel>
    </>
  );
}
