import { afterEach, describe, expect, it, vi } from 'vitest';
import { openExternal } from './urlOpener';

afterEach(() => {
  delete window.__QUILLORA_BRIDGE__;
  vi.restoreAllMocks();
});

describe('opening an address outside the app', () => {
  it('asks the shell when the page runs in the desktop window', async () => {
    const invoke = vi.fn(async () => null);
    window.__QUILLORA_BRIDGE__ = { invoke };
    await openExternal('https://example.com/a');
    expect(invoke).toHaveBeenCalledWith('opener.openUrl', { url: 'https://example.com/a' });
  });

  it('opens a new tab that cannot reach back when the app runs in a plain browser', async () => {
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    await openExternal('https://example.com/b');
    expect(clicked).toHaveLength(1);
    expect(clicked[0].href).toBe('https://example.com/b');
    expect(clicked[0].target).toBe('_blank');
    expect(clicked[0].rel).toBe('noopener noreferrer');
    expect(document.body.contains(clicked[0])).toBe(false);
  });

  it('refuses other schemes in both', async () => {
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    for (const url of ['javascript:alert(1)', 'file:///C:/x', 'ms-settings:privacy']) {
      await expect(openExternal(url)).rejects.toThrow(url);
    }
    expect(click).not.toHaveBeenCalled();
  });
});
